// What the web tests share: the session files, the native program as the
// oracle, and the wrap-around session's queue at every step.

import { spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const ROOT = join(here, "..", "..");
export const SITE = process.env.TESTQUEUE_SITE ?? join(ROOT, "build-web", "site");
export const NATIVE =
  process.env.TESTQUEUE_NATIVE ?? join(ROOT, "build-web", "native", "TestQueue");
const SESSIONS = join(ROOT, "tests", "sessions");

// Every session file: { name, input (bytes), expected (the .out bytes) }.
export function sessionFiles() {
  return readdirSync(SESSIONS)
    .filter((file) => file.endsWith(".in"))
    .sort()
    .map((file) => {
      const name = file.slice(0, -3);
      return {
        name,
        input: readFileSync(join(SESSIONS, file)),
        expected: readFileSync(join(SESSIONS, `${name}.out`)),
      };
    });
}

// Text a person can type into a line box: printable ASCII and line ends.
export function isPlainText(bytes) {
  return bytes.every((b) => b === 0x0a || (b >= 0x20 && b <= 0x7e));
}

// The lines to type: each complete line, and a last one without a line end
// (typed but never sent), if any.
export function linesOf(text) {
  const lines = text.split("\n");
  const unsent = lines.pop();
  return { lines, unsent };
}

// What the native program has written once it waits for more input, its
// input kept open (as the page never ends it), or all it wrote if it ended.
// It waits only right after a prompt: the output is complete once it ends
// with one and nothing more has come for a while.
export function nativeWaitingOutput(input, { quietMs = 150, timeoutMs = 20000 } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(NATIVE, [], { stdio: ["pipe", "pipe", "inherit"] });
    const chunks = [];
    let quiet;
    const finish = () => {
      clearTimeout(quiet);
      clearTimeout(limit);
      child.kill();
      resolve(Buffer.concat(chunks).toString("latin1"));
    };
    const limit = setTimeout(
      () => reject(new Error("the native program did not settle")),
      timeoutMs,
    );
    const settleLater = () => {
      clearTimeout(quiet);
      quiet = setTimeout(() => {
        const text = Buffer.concat(chunks).toString("latin1");
        if (/(epilogh 0-6:|Read input:)$/.test(text)) finish();
      }, quietMs);
    };
    child.stdout.on("data", (chunk) => {
      chunks.push(chunk);
      settleLater();
    });
    child.on("exit", () => setTimeout(finish, 50));
    child.on("error", reject);
    child.stdin.on("error", () => {}); // it may end before taking all of it
    child.stdin.write(input);
    settleLater();
  });
}

// The wrap-around session's queue after each choice, worked out by hand
// from its input: [choice, front, rear, slots, slots in the queue ("x" in,
// "." stale)].
export const WRAP_AROUND_STEPS = [
  [0, 0, 0, [0, 0, 0, 0, 0], "....."],
  [3, 0, 1, [1, 0, 0, 0, 0], "x...."],
  [3, 0, 2, [1, 2, 0, 0, 0], "xx..."],
  [3, 0, 3, [1, 2, 3, 0, 0], "xxx.."],
  [3, 0, 4, [1, 2, 3, 4, 0], "xxxx."],
  [4, 1, 4, [1, 2, 3, 4, 0], ".xxx."],
  [4, 2, 4, [1, 2, 3, 4, 0], "..xx."],
  [3, 2, 0, [1, 2, 3, 4, 5], "..xxx"],
  [3, 2, 1, [6, 2, 3, 4, 5], "x.xxx"],
  [2, 2, 1, [6, 2, 3, 4, 5], "x.xxx"],
  [5, 2, 1, [6, 2, 3, 4, 5], "x.xxx"],
  [6, 2, 1, [6, 2, 3, 4, 5], "x.xxx"],
  [0, 0, 0, [6, 2, 3, 4, 5], "....."],
  [5, 0, 0, [6, 2, 3, 4, 5], "....."],
  [6, 0, 0, [6, 2, 3, 4, 5], "....."],
  [1, 0, 0, [6, 2, 3, 4, 5], "....."],
  [3, 0, 1, [7, 2, 3, 4, 5], "x...."],
  [5, 0, 1, [7, 2, 3, 4, 5], "x...."],
  [6, 0, 1, [7, 2, 3, 4, 5], "x...."],
].map(([choice, front, rear, slots, marks]) => ({
  choice,
  front,
  rear,
  slots,
  inQueue: [...marks].map((mark) => mark === "x"),
}));
