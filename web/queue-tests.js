// The queue's two tests worked out with a step's numbers, in words: what
// the values panel shows beside a step that tests, and what predict mode
// gives as the reason for an answer. One slot always stays free, so the
// queue is full when the slot after rear is front, and empty when front
// and rear are the same slot.

import { t } from "./words.js";

function fullTest(rear, front, slotCount) {
  const next = (rear + 1) % slotCount;
  return t("fullTest", rear, slotCount, next, front, next === front);
}

const emptyTest = (front, rear) => t("emptyTest", front, rear, front === rear);

// The test a step made, or null: choices 1 and 2, an insert (which the full
// test lets in), a removal (which the empty test lets out) and a choice that
// was no number (answered as choice 1). On the queue before the step.
export function testOf(step) {
  const { frontBefore: front, rearBefore: rear } = step;
  switch (step.outcome) {
    case "answeredFull":
    case "inserted":
    case "refusedFull":
      return fullTest(rear, front, step.slots.length);
    case "answeredEmpty":
    case "removed":
    case "nothingToRemove":
    case "choiceNotANumber":
      return emptyTest(front, rear);
    default:
      return null;
  }
}
