// The WebAssembly module and the page's plain modules under node, with no
// browser: the output for every session file however its input arrives,
// what the module tells of each step against tables worked out by hand,
// and the session in an address.

import "./deflate-raw.mjs";
import assert from "node:assert/strict";
import { webcrypto } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { before, describe, test } from "node:test";

import { caption, explain } from "../../web/explain.js";
import { LONGEST_LINK, decodeSession, encodeSession, settingsOf } from "../../web/share.js";
import { wholeLines } from "../../web/page-session.js";
import { loadTestQueue } from "../../web/testqueue.js";
import {
  SITE,
  STEP_KINDS,
  isPlainText,
  linesOf,
  nativeWaitingOutput,
  roundEvents,
  sessionFiles,
  stepsWorkedOut,
} from "./sessions.mjs";

const encoder = new TextEncoder();
let program;
before(async () => {
  program = await loadTestQueue(readFileSync(join(SITE, "testqueue.wasm")));
});

// A session fed the input in pieces of the given size (all at once when
// none); returns it with all it wrote.
async function run(input, pieceSize = Infinity) {
  const bytes = typeof input === "string" ? encoder.encode(input) : new Uint8Array(input);
  const session = await program.startSession();
  let output = session.send(new Uint8Array(0));
  for (let at = 0; at < bytes.length && !session.ended; at += pieceSize)
    output += session.send(bytes.subarray(at, at + pieceSize));
  return { session, output };
}

describe("output, against the native program with its input left open", () => {
  for (const file of sessionFiles()) {
    test(file.name, async () => {
      const expected = await nativeWaitingOutput(file.input);
      for (const pieceSize of [Infinity, 1, 7]) {
        const { session, output } = await run(file.input, pieceSize);
        assert.equal(output, expected, `in pieces of ${pieceSize}`);
        // A session that ends with a choice outside 0 to 6 gives its whole output.
        if (session.ended) assert.equal(output, file.expected.toString("latin1"));
      }
    });
  }
});

describe("typed line by line, the session keeps its state between lines", () => {
  for (const file of sessionFiles().filter((s) => isPlainText(s.input))) {
    test(file.name, async () => {
      const { lines } = linesOf(file.input.toString("latin1"));
      const session = await program.startSession();
      let output = session.send(new Uint8Array(0));
      let steps = 0;
      for (const line of lines) {
        if (session.ended) break;
        output += session.send(encoder.encode(line + "\n"));
        assert.ok(session.stepCount >= steps, `after ${JSON.stringify(line)}`);
        steps = session.stepCount;
      }
      const whole = await run(file.input);
      assert.equal(output, whole.output);
      assert.equal(session.stepCount, whole.session.stepCount);
    });
  }
});

describe("waiting and ending", () => {
  test("the first prompt, before any input, and the queue before any choice", async () => {
    const { session, output } = await run("");
    assert.equal(output, "epilogh 0-6:");
    assert.equal(session.stepCount, 0);
    assert.equal(session.slotCount, 5);
    const start = session.step(0);
    assert.deepEqual(start.slots, ["0", "0", "0", "0", "0"]);
    assert.equal(start.outcome, "start");
    assert.equal(start.count, 0);
  });
  test("a choice that changes nothing sees the queue the page draws before any", async () => {
    const { session } = await run("6\n");
    const [start, after] = [session.step(0), session.step(1)];
    for (const field of ["front", "rear", "slots", "inQueue", "count"])
      assert.deepEqual(after[field], start[field], field);
  });
  test("at Read input: the program waits, with no message of a failed read", async () => {
    const { session, output } = await run("0\n3\n");
    assert.equal(output, "epilogh 0-6:... klhsh DhmiourgiaOura\nepilogh 0-6:Read input:");
    assert.equal(session.ended, false);
    assert.equal(session.stepCount, 1);
  });
  for (const [input, number] of [
    ["3\n5\n-1\n3\n6\n", -1],
    ["33\n", 33],
    ["0\n  +007\n", 7],
  ]) {
    test(`${JSON.stringify(input)} ends with ${number}; what follows is never read`, async () => {
      const { session } = await run(input);
      assert.equal(session.ended, true);
      assert.equal(session.endedWith, number);
      assert.equal(session.send(encoder.encode("0\n")), "");
    });
  }
  test("a million letters, a round each, in slices", async () => {
    const letters = new Uint8Array(1 << 20).fill(0x61);
    const { session, output } = await run(letters, 4096);
    assert.equal(session.stepCount, letters.length);
    const round = "not integer input i=1\n... kenh\nepilogh 0-6:";
    assert.equal(output.length, "epilogh 0-6:".length + round.length * letters.length);
    assert.ok(output.endsWith(round));
    assert.equal(session.step(letters.length).outcome, "choiceNotANumber");
  });
});

describe("Undo takes back one step at a time, and never sticks", () => {
  // Each press keeps the input before the cut, whole lines, and replays it.
  async function undone(bytes) {
    const { session } = await run(bytes);
    const kept = wholeLines(session.input(0, session.undoCut));
    return { kept, after: (await run(kept)).session };
  }
  for (const text of [
    "1 2\n",
    "0\n3 4\n",
    "ab\n",
    "α\n",
    "3 1 3 2\n",
    "0\n1\n",
    "5 9\n",
    "0\n3 4 -1\n",
  ]) {
    test(`${JSON.stringify(text)}: one step fewer each press, down to none`, async () => {
      let bytes = encoder.encode(text);
      let steps = (await run(bytes)).session.stepCount;
      while (steps > 0) {
        const { kept, after } = await undone(bytes);
        assert.equal(
          after.stepCount,
          steps - 1,
          `after ${JSON.stringify(new TextDecoder().decode(bytes))}`,
        );
        bytes = kept;
        steps = after.stepCount;
      }
    });
  }
  for (const [text, steps] of [
    ["0\n3\n", 1],
    ["1 3\n", 1],
    ["1 9\n", 1],
    ["5 9\n", 1],
  ]) {
    test(`${JSON.stringify(text)}: what waits or ended goes, the steps stay`, async () => {
      const { after } = await undone(encoder.encode(text));
      assert.equal(after.stepCount, steps);
      assert.equal(after.ended, false);
      assert.equal(after.step(after.stepCount).waitsFor, "choice");
    });
  }
});

describe("each step is the round the menu told of", () => {
  const FAILED = [null, "notANumber", "outOfRange"];
  const MOVES = ["inserted", "refusedFull", "removed"];
  const sessions = [
    ...sessionFiles().map(({ name, input }) => [name, input]),
    ...["3\n-\n", "0\n3\n99999999999\n6\n", "-x\n+\n", "3\n1\n3\n2\n3\n3\n3\n4\n3\n5\n2\n5\n"].map(
      (text) => [JSON.stringify(text), encoder.encode(text)],
    ),
  ];
  for (const [name, input] of sessions) {
    test(name, async () => {
      const events = roundEvents(input);
      const { session } = await run(input);
      const last = events[events.length - 1];
      // The page never ends the input: a round the core ended there still
      // waits. An ending choice the session took is a step of its own.
      const settled = events.filter((e) => e.input[1] < input.length && e !== last).length;
      const most = session.ended ? events.length : events.length - 1;
      assert.ok(session.stepCount >= settled && session.stepCount <= most);
      if (session.ended) assert.equal(session.step(session.stepCount).outcome, "endingChoice");
      let before = { front: 0, rear: 0 };
      for (let k = 1; k <= session.stepCount; k++) {
        const step = session.step(k);
        const e = events[k - 1];
        const where = `step ${k}`;
        assert.equal(step.outcome, e.outcome, where);
        assert.equal(step.choice, e.choice, where);
        assert.deepEqual(step.input, e.input, where);
        assert.deepEqual(step.output, e.output, where);
        assert.deepEqual([step.frontBefore, step.rearBefore], [before.front, before.rear], where);
        assert.deepEqual([step.front, step.rear], [e.front, e.rear], where);
        assert.deepEqual(step.slots, e.slots.map(String), where);
        if (["answeredEmpty", "answeredFull", "choiceNotANumber"].includes(e.outcome))
          assert.equal(step.answer, e.answer, where);
        assert.equal(step.value, MOVES.includes(e.outcome) ? String(e.element) : null, where);
        assert.equal(step.badKind, FAILED[e.failure], where);
        if (e.failure)
          assert.deepEqual(step.bad, [e.unread[0], e.unread[1] + (e.failure === 1 ? 1 : 0)], where);
        before = e;
      }
      // An ending choice that a character follows has ended the session.
      const stopped = last.input[1] < input.length || /\s$/.test(String.fromCharCode(input.at(-1)));
      if (last.outcome === "endingChoice" && stopped) assert.equal(session.ended, true);
      if (session.ended) assert.equal(session.endedWith, last.choice);
    });
  }
});

describe("the wrap-around session, step by step, against the table worked out by hand", () => {
  const table = stepsWorkedOut("wrap_around");
  let session;
  before(async () => {
    session = (
      await run(readFileSync(join(SITE, "..", "..", "tests", "sessions", "wrap_around.in")))
    ).session;
  });
  test("one step for each choice carried out", () => {
    assert.equal(session.stepCount, table.length);
  });
  table.forEach((want, i) => {
    test(`step ${i + 1}: choice ${want.choice}`, () => {
      const step = session.step(i + 1);
      assert.equal(step.choice, want.choice);
      assert.equal(step.front, want.front);
      assert.equal(step.rear, want.rear);
      assert.deepEqual(step.slots, want.slots);
      assert.deepEqual(step.inQueue, want.inQueue);
      assert.equal(step.count, want.inQueue.filter(Boolean).length);
      assert.equal(step.changedSlot, want.changedSlot);
      const moved = ["front", "rear"].filter((m) => step[m] !== step[`${m}Before`]);
      assert.deepEqual(moved, want.moved);
      assert.equal(explain(step), want.explanation);
    });
  });
});

describe("each kind of step, against a case worked out by hand", () => {
  for (const want of STEP_KINDS) {
    test(want.kind, async () => {
      const { session } = await run(want.input);
      const step = session.step(want.step);
      assert.equal(step.outcome, want.outcome);
      assert.equal(step.changedSlot, want.changedSlot);
      const moved = ["front", "rear"].filter((m) => step[m] !== step[`${m}Before`]);
      assert.deepEqual(moved, want.moved);
      assert.equal(explain(step), want.explanation);
    });
  }
  test("each step's input and output follow one another, without gaps", async () => {
    const input = "0\n3 5\n3\nx\n99999999999\n4\n4\n5\n6\n";
    const { session, output } = await run(input);
    let [inputAt, outputAt] = [0, 0];
    for (let k = 1; k <= session.stepCount; k++) {
      const step = session.step(k);
      assert.deepEqual([step.input[0], step.output[0]], [inputAt, outputAt], `step ${k}`);
      assert.ok(output.slice(...step.output).startsWith("epilogh 0-6:"), `step ${k}`);
      [inputAt, outputAt] = [step.input[1], step.output[1]];
    }
    assert.equal(output.slice(outputAt), "epilogh 0-6:");
  });
});

describe("a read that failed, in words: the module's text and kind, quoted as they are", () => {
  const cases = [
    {
      name: "a choice that is no number, after blanks",
      input: "0\n  x\n",
      step: 2,
      explanation:
        "“x” is not a number, so the menu said so and answered choice 1: the queue is empty.",
    },
    {
      name: "an element that is a sign and a letter",
      input: "0\n3\n  -y\n",
      step: 2,
      explanation: "“-y” is not a number, so no input was read and nothing was inserted.",
    },
    {
      name: "an element beyond 32 bits, quoted up to where it stopped",
      input: "0\n3 99999999999x\n",
      step: 2,
      explanation:
        "“99999999999” is outside −2147483648 to 2147483647, so no input was read and nothing was inserted.",
    },
    {
      name: "a long number, cut at 24 bytes",
      input: `0\n3 ${"1".repeat(30)}\n`,
      step: 2,
      explanation: `“${"1".repeat(24)}…” is outside −2147483648 to 2147483647, so no input was read and nothing was inserted.`,
    },
    {
      name: "a DEL byte, shown as its code",
      input: "0\n\x7f\n",
      step: 2,
      explanation:
        "“\\x7F” is not a number, so the menu said so and answered choice 1: the queue is empty.",
    },
    {
      name: "one element",
      input: "0\n3 5\n1\n",
      step: 3,
      explanation: "Is it empty? No: it holds 1 element.",
    },
    {
      name: "no element",
      input: "0\n2\n",
      step: 2,
      explanation: "Is it full? No: it holds 0 elements.",
    },
    {
      name: "two elements",
      input: "0\n3 5\n3 6\n2\n",
      step: 4,
      explanation: "Is it full? No: it holds 2 elements.",
    },
  ];
  for (const want of cases) {
    test(want.name, async () => {
      const { session } = await run(want.input);
      assert.equal(explain(session.step(want.step)), want.explanation);
    });
  }
  test("the caption of a choice that is no number", async () => {
    const { session } = await run("0\nx\n");
    assert.equal(caption(session.step(2), 2), "Step 2 of 2: no number, answered as choice 1");
  });
});

describe("what the program waits for, as the module tells it", () => {
  const cases = [
    ["", "choice"],
    ["0\n", "choice"],
    ["0\n3\n", "element"],
    ["0\n3 1", "element"],
    ["0\n3\n1\n", "choice"],
    ["0\n3", "choice"],
    ["0\n3\nx\n", "choice"],
    ["9\n", "nothing"],
  ];
  for (const [input, waitsFor] of cases) {
    test(`after ${JSON.stringify(input)}: ${waitsFor}`, async () => {
      const { session } = await run(input);
      assert.equal(session.step(session.stepCount).waitsFor, waitsFor);
    });
  }
});

describe("a character that a choice's read cuts short is named whole", () => {
  for (const [name, character] of [
    ["two bytes", "é"],
    ["three bytes", "€"],
    ["four bytes", "😀"],
  ])
    test(`${name}: ${character}`, async () => {
      const { session } = await run(`${character}\n`);
      const said = explain(session.step(1));
      assert.ok(said.includes(`(the first byte of “${character}”)`), said);
    });
});

describe("the session in the page's address", () => {
  // The largest input whose link fits, of bytes that do not compress:
  // with its step and settings too, the link is no longer than the longest.
  test("a link keeps room for its step and its settings", async () => {
    const randomBytes = (n) => {
      const bytes = new Uint8Array(n);
      for (let i = 0, x = 1; i < n; i++) {
        x = (Math.imul(x, 1103515245) + 12345) >>> 0;
        bytes[i] = x >>> 24;
      }
      return bytes;
    };
    const settings = { lang: "el", predict: true };
    let [fits, over] = [LONGEST_LINK / 2, LONGEST_LINK];
    assert.notEqual(await encodeSession(randomBytes(fits), 9_999_999, settings), null);
    assert.equal(await encodeSession(randomBytes(over), 9_999_999, settings), null);
    while (over - fits > 1) {
      const size = Math.floor((fits + over) / 2);
      if ((await encodeSession(randomBytes(size), 9_999_999, settings)) === null) over = size;
      else fits = size;
    }
    const link = await encodeSession(randomBytes(fits), 9_999_999, settings);
    assert.ok(link.length - 1 <= LONGEST_LINK, `${link.length - 1} characters after the #`);
  });

  const cases = [
    ["a typed session", encoder.encode("0\n3\n7\n5\n"), 3],
    ["every byte value", Uint8Array.from({ length: 256 }, (_, i) => i), 0],
    ["a long session, deflated", encoder.encode("3\n12345\n4\n".repeat(2000)), 4000],
  ];
  for (const [name, input, step] of cases) {
    test(`${name} comes back whole`, async () => {
      const fragment = await encodeSession(input, step);
      assert.ok(fragment.startsWith(`#step=${step}&`));
      const back = await decodeSession(fragment);
      assert.deepEqual(back.input, input);
      assert.equal(back.step, step);
    });
  }
  test("a short session is readable in the address", async () => {
    assert.equal(await encodeSession(encoder.encode("0\n3\n7\n"), 2), "#step=2&input=0%0A3%0A7%0A");
  });
  // What a fragment without a session holds: the settings alone, or why
  // it is broken, so that the page can say it.
  for (const [fragment, holds] of [
    ["", { settings: true }],
    ["#", { settings: true }],
    ["#lang=el&predict=1", { settings: true }],
    ["#hello", { broken: "notOurs" }],
    ["#step=3", { broken: "cutShort" }],
    ["#step=3&lang=el", { broken: "cutShort" }],
    ["#deflated=!!!", { broken: "cutShort" }],
    ["#deflated=AAAA", { broken: "cutShort" }],
    // Cut inside an escape: no shorter session is replayed in its place.
    ["#step=4&input=0%0A3%207%0A6%", { broken: "cutShort" }],
    ["#step=4&input=0%0A3%207%0A6%0", { broken: "cutShort" }],
    ["#input=50%zz", { broken: "cutShort" }],
  ]) {
    test(`${JSON.stringify(fragment)} holds no session: ${JSON.stringify(holds)}`, async () => {
      assert.deepEqual(await decodeSession(fragment), holds);
    });
  }
  test("the settings come back with the session, and apart from it", async () => {
    const fragment = await encodeSession(encoder.encode("1\n"), 1, { lang: "el", predict: true });
    assert.equal(fragment, "#step=1&input=1%0A&lang=el&predict=1");
    assert.deepEqual(settingsOf(fragment), { lang: "el", predict: true });
    assert.deepEqual(settingsOf("#step=1&input=1%0A"), { lang: null, predict: false });
  });
  test("a session longer than a link can be gives no link", async () => {
    const noise = new Uint8Array(LONGEST_LINK); // random bytes: they do not deflate
    for (let at = 0; at < noise.length; at += 65536)
      webcrypto.getRandomValues(noise.subarray(at, at + 65536));
    assert.equal(await encodeSession(noise, 0), null);
  });
});
