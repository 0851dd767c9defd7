// The page's links encode a session's bytes as the judge's reports do:
// both are held against tests/support/link-vectors.txt.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import "./deflate-raw.mjs";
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

// A deflated link inflates only as far as the page's limit, however much
// more it holds: a small link of a huge session (a deflate bomb) is
// refused after the first few MiB, without the tab holding the rest.
test("a deflated link is inflated only up to the limit", async () => {
  const { deflateRawSync } = await import("node:zlib");
  const base64url = (bytes) =>
    Buffer.from(bytes)
      .toString("base64")
      .replace(/\+/g, "-")
      .replace(/\//g, "_")
      .replace(/=+$/, "");
  const session = new Uint8Array(256 << 20).fill(0x33);
  const bomb = `#step=0&deflated=${base64url(deflateRawSync(session, { level: 9 }))}`;
  const most = 4 << 20;
  const before = process.memoryUsage().rss;
  const started = performance.now();
  assert.deepEqual(await decodeSession(bomb, most), { tooLarge: true });
  assert.ok(performance.now() - started < 3000, "it stopped at the limit");
  assert.ok(process.memoryUsage().rss - before < 128 << 20, "it held no more than the limit");
  const small = new Uint8Array(most).fill(0x34);
  const fits = `#step=2&deflated=${base64url(deflateRawSync(small))}`;
  assert.deepEqual(await decodeSession(fits, most), { input: small, step: 2 });
});
