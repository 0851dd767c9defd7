// Predict mode's questions: which steps ask, what they ask, the answers
// they take, the right one, and why it is right, in words. Each asks what
// the learner must work out, never what the drawing already shows: where
// a marker will be after the step, whether a test holds, what a printout
// will be. The page (predict-mode.js) holds the step back until the
// learner answers; nothing here touches the page.

import { testOf } from "./queue-tests.js";
import { t } from "./words.js";

// The question a step asks, or null: its kind, the answers it offers
// beside the slots, the right one, and why it is right (a function: in
// the page's language when it is said).
export function questionFor(step) {
  const ask = (kind, right, answers, why, more = {}) => ({
    step: step.index,
    kind,
    right,
    answers,
    why,
    ...more,
  });
  const yesNo = (yes) => (yes ? "yes" : "no");
  const { value } = step;
  switch (step.outcome) {
    case "inserted":
      return ask(
        "insert",
        String(step.rear),
        ["full"],
        () => t("whyInsert", step.rearBefore, step.rear),
        { value },
      );
    case "refusedFull":
      return ask("insert", "full", ["full"], () => t("whyRefused", testOf(step), value), {
        value,
      });
    case "removed":
      return ask("remove", String(step.front), ["empty"], () =>
        t("whyRemove", step.frontBefore, step.front),
      );
    case "nothingToRemove":
      return ask("remove", "empty", ["empty"], () => t("whyNothing", testOf(step)));
    case "answeredEmpty":
    case "answeredFull":
      return ask(
        step.outcome === "answeredEmpty" ? "empty" : "full",
        yesNo(step.answer),
        ["yes", "no"],
        () => testOf(step),
      );
    case "printedInOrder":
    case "printedArray":
      return printQuestion(step, ask);
    default:
      return null;
  }
}

// The values a printout step writes, in order: the queue from front for
// choice 5, every slot for choice 6; none for any other step.
export function printedValues(step) {
  const { slots, front, count } = step;
  if (step.outcome === "printedArray") return slots;
  if (step.outcome !== "printedInOrder") return [];
  return Array.from({ length: count }, (_, i) => slots[(front + i) % slots.length]);
}

// What a printout writes for these values, its line end left out: each
// value followed by a dash.
const printout = (values) => values.map((value) => `${value}-`).join("");

// A printout question offers the right printout and the usual misreadings
// of it, each as a button: the stale slots read as if in the queue, the
// array read from slot 0 rather than from front, the queue read newest
// first, one element too many or too few; for the array, the queue's
// elements only, the slots from front, backwards, or one slot short or
// one too many (a loop to i <= 5).
// Always three at least, so that none is a coin toss. Answers are
// "print-N", in the order of their text, so that which one is right shows
// in neither.
function printQuestion(step, ask) {
  const { slots, front, count } = step;
  const around = (from, n) => Array.from({ length: n }, (_, i) => slots[(from + i) % slots.length]);
  const queue = around(front, count);
  const inOrder = step.outcome === "printedInOrder";
  const right = printout(printedValues(step));
  const misreadings = inOrder
    ? [
        around(front, slots.length),
        slots.slice(0, count),
        [...queue].reverse(),
        around(front, count + 1),
        around(front, Math.max(count - 1, 0)),
      ]
    : [
        queue,
        around(front, slots.length),
        [...slots].reverse(),
        slots.slice(0, slots.length - 1),
        around(0, slots.length + 1),
      ];
  const texts = [...new Set([right, ...misreadings.map(printout)])].sort();
  const answers = texts.map((_, i) => `print-${i}`);
  return ask(
    inOrder ? "print-order" : "print-array",
    answers[texts.indexOf(right)],
    answers,
    () =>
      inOrder
        ? t("whyPrintOrder", front, step.rear, (step.rear + slots.length - 1) % slots.length)
        : t("whyPrintArray", slots.length),
    { printouts: Object.fromEntries(answers.map((answer, i) => [answer, texts[i]])) },
  );
}

// Whether what the drawing shows of the queue (its count, which slots are
// in it) would answer the question: empty? full? Then a slot is read as
// its value alone, its words (slotValueWords) naming no state.
export const stateAnswers = (asked) => asked?.kind === "empty" || asked?.kind === "full";
export const slotValueWords = (slot, value) => `${t("slotAnswer", slot)}: ${value}`;

// Whether a slot is an answer.
export const takesSlots = (asked) => asked.kind === "insert" || asked.kind === "remove";

// The question in words.
export function questionText(asked) {
  switch (asked.kind) {
    case "insert":
      return t("askInsert", asked.value);
    case "remove":
      return t("askRemove");
    case "empty":
      return t("askEmpty");
    case "full":
      return t("askFull");
    default:
      return t(asked.kind === "print-order" ? "askPrintOrder" : "askPrintArray");
  }
}

// A button's text: a slot, a printout as it will be printed (or that it
// prints nothing), or its word.
export function buttonText(asked, answer) {
  if (/^\d+$/.test(answer)) return t("slotAnswer", answer);
  if (!asked.printouts) return t("answer")[answer];
  const text = asked.printouts[answer];
  return text === "" ? t("printsNothing") : text;
}

// An answer in words: a slot, a printout, or one of the buttons. The
// learner's slot is quoted, as they said it; the right one named.
export function answerWords(asked, answer, { yours = false } = {}) {
  if (/^\d+$/.test(answer))
    return yours ? t("quote", t("slotAnswer", answer)) : t("slotNamed", answer);
  if (asked.printouts)
    return asked.printouts[answer] === "" ? t("printsNothingAnswer") : buttonText(asked, answer);
  return t("quote", buttonText(asked, answer));
}
