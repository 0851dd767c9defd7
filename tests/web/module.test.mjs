// The WebAssembly module under node, with no browser: the page's output for
// every session file, and the queue it reports after each choice.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { before, describe, test } from "node:test";

import { loadTestQueue, START } from "../../web/testqueue.js";
import {
  ROOT,
  SITE,
  WRAP_AROUND_STEPS,
  isPlainText,
  linesOf,
  nativeWaitingOutput,
  sessionFiles,
} from "./sessions.mjs";

let program;
before(async () => {
  program = await loadTestQueue(readFileSync(join(SITE, "testqueue.wasm")));
});

describe("output, against the native program with its input left open", () => {
  for (const session of sessionFiles()) {
    test(session.name, async () => {
      const expected = await nativeWaitingOutput(session.input);
      const result = program.run(session.input);
      assert.equal(result.output, expected);
      // A session that ends with a choice outside 0 to 6 gives its whole output.
      if (result.ended) assert.equal(result.output, session.expected.toString("latin1"));
    });
  }
});

describe("typed line by line", () => {
  for (const session of sessionFiles().filter((s) => isPlainText(s.input))) {
    test(`${session.name}: each line's output follows the output before it`, () => {
      const { lines } = linesOf(session.input.toString("latin1"));
      let input = "";
      let previous = program.run("");
      for (const line of lines) {
        if (previous.ended) break;
        input += line + "\n";
        const next = program.run(input);
        assert.ok(next.output.startsWith(previous.output), `after ${JSON.stringify(line)}`);
        assert.ok(next.steps.length >= previous.steps.length);
        previous = next;
      }
    });
  }
});

describe("waiting and ending", () => {
  test("the first prompt, before any input", () => {
    assert.deepEqual(program.run(""), { output: "epilogh 0-6:", steps: [], ended: false });
  });
  test("at Read input: the program waits, with no message of a failed read", () => {
    const result = program.run("0\n3\n");
    assert.equal(result.output, "epilogh 0-6:... klhsh DhmiourgiaOura\nepilogh 0-6:Read input:");
    assert.equal(result.ended, false);
    assert.equal(result.steps.length, 1);
  });
  test("a number outside 0 to 6 ends it; what follows is never read", () => {
    const result = program.run("3\n5\n-1\n3\n6\n");
    assert.equal(result.ended, true);
    assert.equal(result.output, "epilogh 0-6:Read input:5... eishx9ei to5\nepilogh 0-6:");
    assert.equal(result.steps.length, 1);
  });
  test("before the first choice 0 the queue is the zeroed one the program starts with", () => {
    const [first] = program.run("6\n").steps;
    assert.deepEqual(first.slots, START.slots);
    assert.equal(first.front, START.front);
    assert.equal(first.rear, START.rear);
    assert.equal(first.empty, true);
  });
});

test("the wrap-around session, choice by choice", () => {
  const result = program.run(readFileSync(join(ROOT, "tests", "sessions", "wrap_around.in")));
  assert.equal(result.ended, true);
  assert.equal(result.steps.length, WRAP_AROUND_STEPS.length);
  result.steps.forEach((step, i) => {
    const want = WRAP_AROUND_STEPS[i];
    const where = `step ${i + 1}`;
    assert.equal(step.choice, want.choice, where);
    assert.equal(step.front, want.front, where);
    assert.equal(step.rear, want.rear, where);
    assert.deepEqual(step.slots, want.slots, where);
    assert.deepEqual(step.inQueue, want.inQueue, where);
    assert.equal(step.count, want.inQueue.filter(Boolean).length, where);
    assert.equal(step.full, step.count === 4, where);
    assert.equal(step.empty, step.count === 0, where);
  });
});
