// The browser tests' own checker (assertDrawn in browsers.mjs) under node:
// it passes a drawing that is what it must be, and fails each one that is
// wrong in one thing it checks, so that none of its checks can go missing
// while the browser tests still pass.

import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { assertDrawn } from "./browsers.mjs";

// Five slots in a row, 40 px apart, and a marker under a slot.
const box = (slot) => ({ left: slot * 40, right: slot * 40 + 32, top: 0, bottom: 32 });
const marker = (slot, moved = false) => ({
  index: slot,
  moved,
  box: { ...box(slot), top: 40, bottom: 56 },
});

// A queue holding 3 and 4 in slots 2 and 3 after an insert of 4.
function seen() {
  return {
    slots: ["6", "2", "3", "4", "5"].map((value, i) => ({
      value,
      inQueue: i === 2 || i === 3,
      changed: i === 3,
      box: box(i),
    })),
    front: marker(2),
    rear: marker(4, true),
    explanation: "4 went into slot 3, and rear moved on to slot 4.",
  };
}
const want = {
  slots: ["6", "2", "3", "4", "5"],
  inQueue: [false, false, true, true, false],
  changedSlot: 3,
  moved: ["rear"],
  front: 2,
  rear: 4,
  explanation: "4 went into slot 3, and rear moved on to slot 4.",
};

test("a drawing that is what it must be passes", () => {
  assertDrawn(seen(), want, "right");
});

describe("a drawing wrong in one thing fails", () => {
  const wrongs = [
    { name: "a slot's value", spoil: (d) => (d.slots[0].value = "0") },
    { name: "a slot in the queue or not", spoil: (d) => (d.slots[4].inQueue = true) },
    { name: "the changed slot", spoil: (d) => (d.slots[3].changed = false) },
    { name: "a moved marker", spoil: (d) => (d.front.moved = true) },
    { name: "front's index", spoil: (d) => (d.front.index = 1) },
    { name: "rear's index", spoil: (d) => (d.rear.index = 0) },
    { name: "a marker drawn under another slot", spoil: (d) => (d.rear.box = marker(1).box) },
    { name: "the explanation", spoil: (d) => (d.explanation = "4 went into slot 4.") },
  ];
  for (const { name, spoil } of wrongs) {
    test(name, () => {
      const drawing = seen();
      spoil(drawing);
      assert.throws(() => assertDrawn(drawing, want, name), assert.AssertionError);
    });
  }
});
