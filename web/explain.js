// Every step put into words, from what the module tells of it
// (testqueue.js): the outcome, the values and the slots. Nothing here works
// out what the queue does; it only says it.

import { LAST_CHOICE, menuEntry } from "./menu.js";

const elements = (count) => `${count} element${count === 1 ? "" : "s"}`;

// Input that was no number, as a learner can read it: in quotes, bytes
// that are not printable as \xNN, a long text cut short.
export function quoteInput(bytes) {
  let text = "";
  const shown = bytes.subarray(0, 24);
  for (const byte of shown)
    text +=
      byte >= 0x20 && byte < 0x7f
        ? String.fromCharCode(byte)
        : `\\x${byte.toString(16).padStart(2, "0").toUpperCase()}`;
  return `“${text}${bytes.length > shown.length ? "…" : ""}”`;
}

// step: what the module tells of it (testqueue.js). The text of a read
// that failed, and why it failed, are the module's: nothing here reads it.
export function explain(step) {
  const bad = step.badText ?? new Uint8Array(0);
  const noNumber =
    step.badKind === "outOfRange"
      ? `${quoteInput(bad)} is outside −2147483648 to 2147483647`
      : `${quoteInput(bad)} is not a number`;
  switch (step.outcome) {
    case "start":
      return "Before any choice: the queue is empty, and every slot holds 0.";
    case "created": {
      const moves = [];
      if (step.frontBefore !== step.front)
        moves.push(`front moved from ${step.frontBefore} to ${step.front}`);
      if (step.rearBefore !== step.rear)
        moves.push(
          `${moves.length ? "rear" : "rear moved"} from ${step.rearBefore} to ${step.rear}`,
        );
      const where = moves.length ? moves.join(" and ") : `front and rear are slot ${step.front}`;
      return `Created the queue: ${where}, so it is empty. The slots keep their values.`;
    }
    case "answeredEmpty":
      return step.answer
        ? "Is it empty? Yes: front and rear are the same slot."
        : `Is it empty? No: it holds ${elements(step.count)}.`;
    case "answeredFull":
      return step.answer
        ? `Is it full? Yes: it holds ${elements(step.count)}, and one slot always stays free.`
        : `Is it full? No: it holds ${elements(step.count)}.`;
    case "inserted":
      return `Inserted ${step.value} into slot ${step.changedSlot}; rear moved from ${step.rearBefore} to ${step.rear}.`;
    case "refusedFull":
      return `The queue is full, so ${step.value} was not inserted.`;
    case "elementNotANumber":
      return `${noNumber}, so no input was read and nothing was inserted.`;
    case "removed":
      return (
        `Removed ${step.value} from slot ${step.changedSlot}; front moved from ` +
        `${step.frontBefore} to ${step.front}, and slot ${step.changedSlot} keeps its ` +
        `${step.value} as a stale value.`
      );
    case "nothingToRemove":
      return "The queue is empty, so nothing was removed.";
    case "printedInOrder":
      return step.count === 0
        ? "Printed the queue: it is empty, so nothing at all, not even a line end."
        : `Printed the queue, oldest first: ${elements(step.count)}.`;
    case "printedArray":
      return `Printed all ${step.slots.length} slots, stale ones included.`;
    case "choiceNotANumber":
      return (
        `${noNumber}, so the menu said so and answered choice 1: the queue is ` +
        `${step.answer ? "empty" : "not empty"}.`
      );
    default:
      return "";
  }
}

// The step control's caption.
export function caption(step, total) {
  const where = `Step ${step.index} of ${total}`;
  if (step.choice === null) return `${where}: before any choice`;
  if (step.outcome === "choiceNotANumber") return `${where}: no number, answered as choice 1`;
  return `${where}: choice ${step.choice}, ${menuEntry(step.choice).name}`;
}

// What the end of a session says.
export function endOfSession(endedWith) {
  return `The session has ended: ${endedWith} is no choice from 0 to ${LAST_CHOICE}. Undo the last line, or start a new session.`;
}
