// What the web tests share: the session files, the native program as the
// oracle, the wrap-around session worked out by hand (the same table the
// C++ tests read), one hand-worked case for each kind of step, and a
// deflated link of nothing but zeros, to inflate past any limit.

import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createDeflateRaw } from "node:zlib";

import { coverageProgram } from "../../web/coverage.mjs";
import { loadTestQueue } from "../../web/testqueue.js";

const here = dirname(fileURLToPath(import.meta.url));
export const ROOT = join(here, "..", "..");
export const SITE = process.env.TESTQUEUE_SITE ?? join(ROOT, "build-web", "site");
export const SINGLE_FILE =
  process.env.TESTQUEUE_SINGLE_FILE ?? join(ROOT, "build-web", "TestQueue.html");
export const NATIVE =
  process.env.TESTQUEUE_NATIVE ?? join(ROOT, "build-web", "native", "TestQueue");

// What the menu tells a listener of each round of input, from the native
// core (tests/support/round_events.cpp): one object a round.
const ROUND_EVENTS =
  process.env.TESTQUEUE_ROUND_EVENTS ?? join(ROOT, "build-web", "native", "round_events");
export function roundEvents(input) {
  const result = spawnSync(ROUND_EVENTS, [], { input, maxBuffer: 1 << 28 });
  if (result.error || result.status !== 0)
    throw new Error(`round_events: ${result.error?.message ?? `status ${result.status}`}`);
  return result.stdout
    .toString()
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line));
}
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

export const plainTextSessions = () => sessionFiles().filter((s) => isPlainText(s.input));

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

// A session worked out by hand (NAME.steps): for each choice carried out,
// the queue after it, the slot it changed, the markers it moved, and what
// the page says of it.
export function stepsWorkedOut(name) {
  return readFileSync(join(SESSIONS, `${name}.steps`), "utf8")
    .split("\n")
    .filter((line) => line.trim() && !line.startsWith("#"))
    .map((line) => {
      const [fields, explanation] = line.split("|");
      const [choice, front, rear, slots, marks, changed, moved] = fields.trim().split(/\s+/);
      return {
        choice: Number(choice),
        front: Number(front),
        rear: Number(rear),
        slots: slots.split(","),
        inQueue: [...marks].map((mark) => mark === "x"),
        changedSlot: changed === "-" ? null : Number(changed),
        moved: moved === "-" ? [] : moved.split(","),
        explanation: explanation.trim(),
      };
    });
}

// One case of each kind of step, worked out by hand: the input, the step
// to look at, and what it must show. moved: the markers the step moved.
export const STEP_KINDS = [
  {
    kind: "a first create",
    input: "0\n",
    step: 1,
    outcome: "created",
    changedSlot: null,
    moved: [],
    explanation:
      "Created the queue: front and rear are slot 0, so it is empty. The slots keep their values.",
  },
  {
    kind: "a create that moves both markers",
    input: "0\n3\n1\n3\n2\n4\n0\n",
    step: 5,
    outcome: "created",
    changedSlot: null,
    moved: ["front", "rear"],
    explanation:
      "Created the queue: front moved from 1 to 0 and rear from 2 to 0, so it is empty. The slots keep their values.",
  },
  {
    kind: "a create that moves the rear alone",
    input: "3\n8\n0\n",
    step: 2,
    outcome: "created",
    changedSlot: null,
    moved: ["rear"],
    explanation:
      "Created the queue: rear moved from 1 to 0, so it is empty. The slots keep their values.",
  },
  {
    kind: "the empty test on an empty queue",
    input: "0\n1\n",
    step: 2,
    outcome: "answeredEmpty",
    changedSlot: null,
    moved: [],
    explanation: "Is it empty? Yes: front and rear are the same slot.",
  },
  {
    kind: "the empty test on a queue of one",
    input: "0\n3\n5\n1\n",
    step: 3,
    outcome: "answeredEmpty",
    changedSlot: null,
    moved: [],
    explanation: "Is it empty? No: it holds 1 element.",
  },
  {
    kind: "the full test on a full queue",
    input: "3\n1\n3\n2\n3\n3\n3\n4\n2\n",
    step: 5,
    outcome: "answeredFull",
    changedSlot: null,
    moved: [],
    explanation: "Is it full? Yes: it holds 4 elements, and one slot always stays free.",
  },
  {
    kind: "the full test on a queue of two",
    input: "3\n1\n3\n2\n2\n",
    step: 3,
    outcome: "answeredFull",
    changedSlot: null,
    moved: [],
    explanation: "Is it full? No: it holds 2 elements.",
  },
  {
    kind: "an insert",
    input: "0\n3\n7\n",
    step: 2,
    outcome: "inserted",
    changedSlot: 0,
    moved: ["rear"],
    explanation: "Inserted 7 into slot 0; rear moved from 0 to 1.",
  },
  {
    kind: "a negative insert on the same line",
    input: "3 -2147483648\n",
    step: 1,
    outcome: "inserted",
    changedSlot: 0,
    moved: ["rear"],
    explanation: "Inserted -2147483648 into slot 0; rear moved from 0 to 1.",
  },
  {
    kind: "an insert the full queue refuses",
    input: "3\n1\n3\n2\n3\n3\n3\n4\n3\n5\n",
    step: 5,
    outcome: "refusedFull",
    changedSlot: null,
    moved: [],
    explanation: "The queue is full, so 5 was not inserted.",
  },
  {
    kind: "an element that is no number",
    input: "3\nx\n",
    step: 1,
    outcome: "elementNotANumber",
    changedSlot: null,
    moved: [],
    explanation: "“x” is not a number, so no input was read and nothing was inserted.",
  },
  {
    kind: "an element with a sign and no digits",
    input: "3\n-y\n",
    step: 1,
    outcome: "elementNotANumber",
    changedSlot: null,
    moved: [],
    explanation: "“-y” is not a number, so no input was read and nothing was inserted.",
  },
  {
    kind: "an element outside the 32-bit range",
    input: "3\n99999999999\n",
    step: 1,
    outcome: "elementNotANumber",
    changedSlot: null,
    moved: [],
    explanation:
      "“99999999999” is outside −2147483648 to 2147483647, so no input was read and nothing was inserted.",
  },
  {
    kind: "a removal",
    input: "3\n4\n3\n9\n4\n",
    step: 3,
    outcome: "removed",
    changedSlot: 0,
    moved: ["front"],
    explanation:
      "Removed 4 from slot 0; front moved from 0 to 1, and slot 0 keeps its 4 as a stale value.",
  },
  {
    kind: "a removal from an empty queue",
    input: "0\n4\n",
    step: 2,
    outcome: "nothingToRemove",
    changedSlot: null,
    moved: [],
    explanation: "The queue is empty, so nothing was removed.",
  },
  {
    kind: "the printout in order",
    input: "3\n1\n3\n2\n5\n",
    step: 3,
    outcome: "printedInOrder",
    changedSlot: null,
    moved: [],
    explanation: "Printed the queue, oldest first: 2 elements.",
  },
  {
    kind: "the printout in order of an empty queue",
    input: "5\n",
    step: 1,
    outcome: "printedInOrder",
    changedSlot: null,
    moved: [],
    explanation: "Printed the queue: it is empty, so nothing at all, not even a line end.",
  },
  {
    kind: "the printout of the array",
    input: "6\n",
    step: 1,
    outcome: "printedArray",
    changedSlot: null,
    moved: [],
    explanation: "Printed all 5 slots, stale ones included.",
  },
  {
    kind: "a choice that is no number",
    input: "0\na\n",
    step: 2,
    outcome: "choiceNotANumber",
    changedSlot: null,
    moved: [],
    explanation:
      "“a” is not a number, so the menu said so and answered choice 1: the queue is empty.",
  },
  {
    kind: "the second of two letters",
    input: "3\n6\nab\n",
    step: 3,
    outcome: "choiceNotANumber",
    changedSlot: null,
    moved: [],
    explanation:
      "“b” is not a number, so the menu said so and answered choice 1: the queue is not empty.",
  },
  {
    kind: "a choice outside the 32-bit range",
    input: "4294967296\n",
    step: 1,
    outcome: "choiceNotANumber",
    changedSlot: null,
    moved: [],
    explanation:
      "“4294967296” is outside −2147483648 to 2147483647, so the menu said so and answered choice 1: the queue is empty.",
  },
  {
    kind: "the choice after an element that was no number",
    input: "3\nz\n",
    step: 2,
    outcome: "choiceNotANumber",
    changedSlot: null,
    moved: [],
    explanation:
      "“z” is not a number, so the menu said so and answered choice 1: the queue is empty.",
  },
];

// The code panel's oracle: the native program under gcov (GCC's, at -O0).
// The lines that ran in step k are those whose counts grow when the input
// is cut where step k's round ends rather than where step k-1's does, each
// cut read to its end; step 0's cut is the empty input. So each step is
// its own round, whatever else shares its line.
let coverage;
export function linesRanByCuts(input, stepEnds) {
  if (!coverage) {
    // A folder of this process's own: test files may run side by side.
    const folder = mkdtempSync(join(tmpdir(), "testqueue-gcov-"));
    process.on("exit", () => rmSync(folder, { recursive: true, force: true }));
    coverage = coverageProgram({ root: ROOT, folder, gcov: process.env.GCOV ?? "gcov-12" });
  }
  const countsAt = [coverage.run(input.subarray(0, 0))];
  for (const end of stepEnds) countsAt.push(coverage.run(input.subarray(0, end)));
  return stepEnds.map((_, i) => {
    const ran = new Map();
    for (const [file, counts] of countsAt[i + 1]) {
      const before = countsAt[i].get(file);
      ran.set(
        file,
        new Set([...counts].filter(([line, count]) => count > before.get(line)).map(([l]) => l)),
      );
    }
    return ran;
  });
}

// For each step of a session, the lines gcov says it ran, as "file:line",
// and every line gcov counts: the lines a page's marks are held against.
// The steps' ends are the module's (under node).
let module;
export async function gcovRanPerStep(input) {
  module ??= loadTestQueue(readFileSync(join(SITE, "testqueue.wasm")));
  const session = await (await module).startSession();
  session.send(new Uint8Array(0));
  session.send(input);
  const stepEnds = [];
  for (let k = 1; k <= session.stepCount; k++) stepEnds.push(session.step(k).input[1]);
  const perStep = linesRanByCuts(input, stepEnds).map(
    (ran) => new Set([...ran].flatMap(([file, lines]) => [...lines].map((l) => `${file}:${l}`))),
  );
  const counted = new Set();
  for (const [file, counts] of coverage.run(new Uint8Array(0)))
    for (const line of counts.keys()) counted.add(`${file}:${line}`);
  return { perStep, counted };
}

// The marks a page shows, among the lines gcov counts, sorted.
export const marksAmong = (marked, counted) =>
  [...marked].filter((mark) => counted.has(mark)).sort();

// A session that goes everywhere a step can, from a seed: inserts into a
// full queue, removals from an empty one, choices and elements that are no
// number or out of range, both printouts, a second create, and lines that
// hold more than one choice. It never ends.
export function roamingSession(seed, lines = 40) {
  let state = seed >>> 0;
  const next = (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % n;
  };
  const moves = [
    () => "0\n",
    () => "1\n",
    () => "2\n",
    () => `3\n${next(200) - 100}\n`,
    () => `3\n${next(200) - 100}\n`,
    () => `3 ${next(10)}\n`,
    () => "4\n",
    () => "0\n4\n", // a removal from the queue just emptied
    () => "5\n",
    () => "6\n",
    () => "x\n",
    () => "3\nq\n",
    () => "3\n99999999999\n",
    () => "\n  2\n",
    // a line that holds one choice and starts another, whose element is
    // on the next line
    () => `1 3\n${next(10)}\n`,
  ];
  let text = "0\n";
  for (let i = 0; i < lines; i++) text += moves[next(moves.length)]();
  return new TextEncoder().encode(text);
}

// A deflated link's text (raw deflate, base64url) for that many zero bytes,
// deflated a mebibyte at a time.
export async function deflatedZeros(size) {
  const deflate = createDeflateRaw({ level: 9 });
  const chunks = [];
  deflate.on("data", (chunk) => chunks.push(chunk));
  const done = new Promise((resolve) => deflate.on("end", resolve));
  const zeros = Buffer.alloc(1 << 20);
  for (let written = 0; written < size; written += zeros.length)
    if (!deflate.write(zeros)) await new Promise((resolve) => deflate.once("drain", resolve));
  deflate.end();
  await done;
  return Buffer.concat(chunks).toString("base64url");
}
