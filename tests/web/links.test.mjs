// The page's links encode a session's bytes as the judge's reports do:
// both are held against tests/support/link-vectors.txt.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { decodeSession, encodeInput } from "../../web/share.js";

const vectorsFile = new URL("../support/link-vectors.txt", import.meta.url);
const vectors = readFileSync(vectorsFile, "latin1")
  .split("\n")
  .filter((line) => line && !line.startsWith("#"))
  .map((line) => {
    const [hex, link] = line.split(" ");
    return {
      bytes: Uint8Array.from((hex === "-" ? "" : hex).match(/../g) ?? [], (h) => parseInt(h, 16)),
      link: link === "-" ? "" : link,
    };
  });

test("the vectors are read", () => assert.ok(vectors.length > 0));

for (const { bytes, link } of vectors)
  test(`bytes ${Buffer.from(bytes).toString("hex") || "(none)"} are input=${link}`, async () => {
    assert.equal(await encodeInput(bytes), `input=${link}`);
    assert.deepEqual(await decodeSession(`#step=0&input=${link}`), { input: bytes, step: 0 });
  });
