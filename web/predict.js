// Predict mode's questions: which steps ask, what they ask, the answers
// they take and the right one, in words. The page (app.js) holds the step
// back until the learner answers; nothing here touches the page.

import { t } from "./words.js";

// The question a step asks, or null: what kind, and the right answer.
export function questionFor(step) {
  switch (step.outcome) {
    case "inserted":
      return {
        step: step.index,
        kind: "insert",
        right: String(step.changedSlot),
        value: step.value,
      };
    case "refusedFull":
      return { step: step.index, kind: "insert", right: "full", value: step.value };
    case "removed":
      return { step: step.index, kind: "remove", right: String(step.changedSlot) };
    case "nothingToRemove":
      return { step: step.index, kind: "remove", right: "empty" };
    case "answeredEmpty":
      return { step: step.index, kind: "empty", right: step.answer ? "yes" : "no" };
    case "answeredFull":
      return { step: step.index, kind: "full", right: step.answer ? "yes" : "no" };
    default:
      return null;
  }
}

// The buttons each kind of question offers, beside the slots.
export const ANSWERS = {
  insert: ["full"],
  remove: ["empty"],
  empty: ["yes", "no"],
  full: ["yes", "no"],
};
// Whether a slot is an answer.
export const takesSlots = (asked) => asked.kind === "insert" || asked.kind === "remove";

// The question in words.
export function questionText(asked) {
  if (asked.kind === "insert") return t("askInsert", asked.value);
  return t(asked.kind === "remove" ? "askRemove" : asked.kind === "empty" ? "askEmpty" : "askFull");
}

// An answer in words: a slot, or one of the buttons.
export const answerWords = (answer) =>
  /^\d+$/.test(answer) ? t("slotAnswer", answer) : t("answer")[answer];
