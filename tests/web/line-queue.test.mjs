// The page's input queue (web/line-queue.js) under node: lines come out
// in order, each with its own line end, blank ones included, a last line
// without a line end counts as a line, and a deferred entry is made once,
// when its turn comes, and counted once.

import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { LineQueue } from "../../web/line-queue.js";

const bytes = (text) => new TextEncoder().encode(text);
const text = (line) => new TextDecoder().decode(line.bytes);

// Every line the queue gives, as text, until it is empty.
function drain(queue) {
  const lines = [];
  for (let line = queue.next(); line !== null; line = queue.next()) lines.push(text(line));
  return lines;
}

describe("lines come out as they went in", () => {
  const cases = [
    { name: "one line per line end", pushed: ["0\n3 7\n"], lines: ["0\n", "3 7\n"] },
    {
      name: "a blank line is a line of its own",
      pushed: ["0\n\n\n5\n"],
      lines: ["0\n", "\n", "\n", "5\n"],
    },
    { name: "a last line without its line end", pushed: ["0\n9"], lines: ["0\n", "9"] },
    {
      name: "entries in the order pushed",
      pushed: ["1\n", "2\n3\n"],
      lines: ["1\n", "2\n", "3\n"],
    },
    {
      name: "a CRLF line keeps its carriage return",
      pushed: ["1\r\n2\r\n"],
      lines: ["1\r\n", "2\r\n"],
    },
    { name: "an empty entry gives nothing", pushed: ["", "4\n"], lines: ["4\n"] },
  ];
  for (const { name, pushed, lines } of cases) {
    test(name, () => {
      const queue = new LineQueue();
      for (const entry of pushed) queue.push(bytes(entry));
      assert.equal(queue.lines, lines.length, "lines counted when pushed");
      assert.deepEqual(drain(queue), lines);
      assert.equal(queue.empty, true);
    });
  }
});

describe("counting", () => {
  test("taken counts the lines handed out, and clear tells both counts", () => {
    const queue = new LineQueue();
    queue.push(bytes("0\n1\n2"));
    queue.next();
    queue.next();
    assert.equal(queue.taken, 2);
    assert.deepEqual(queue.clear(), { taken: 2, lines: 3 });
    assert.equal(queue.empty, true);
    assert.equal(queue.next(), null);
    assert.equal(queue.lines, 0);
  });

  test("once drained, the counts start again from the next push", () => {
    const queue = new LineQueue();
    queue.push(bytes("0\n"));
    drain(queue);
    queue.push(bytes("5\n6\n"));
    assert.equal(queue.lines, 2);
    assert.equal(queue.taken, 0);
  });
});

describe("a deferred entry", () => {
  test("is made when its turn comes, not before, and only once", () => {
    const queue = new LineQueue();
    let made = 0;
    queue.push(bytes("0\n"));
    queue.push(() => {
      made++;
      return bytes("3 7\n6\n");
    });
    assert.equal(made, 0);
    assert.equal(text(queue.next()), "0\n");
    assert.equal(made, 0, "not made before its turn");
    assert.deepEqual(drain(queue), ["3 7\n", "6\n"]);
    assert.equal(made, 1);
  });

  test("counts as one line until made, then as the lines it holds", () => {
    const queue = new LineQueue();
    queue.push(bytes("0\n"));
    queue.push(() => bytes("1\n2\n3\n"));
    assert.equal(queue.lines, 2);
    for (let i = 0; i < 4; i++) queue.next();
    assert.equal(queue.taken, 4);
    assert.equal(queue.lines, 4, "the deferred entry counted once");
    assert.equal(queue.next(), null);
  });
});

test("each line says whether its steps may ask a question", () => {
  const queue = new LineQueue();
  queue.push(bytes("0\n1\n"));
  queue.push(bytes("3 7\n"), { ask: true });
  const asks = [];
  for (let line = queue.next(); line !== null; line = queue.next()) asks.push(line.ask);
  assert.deepEqual(asks, [false, false, true]);
});
