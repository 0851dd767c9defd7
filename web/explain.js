// Every step put into words, from what the module tells of it
// (testqueue.js): the outcome, the values and the slots, in the page's
// language (words.js). Nothing here works out what the queue does; it only
// says it.

import { LAST_CHOICE, menuEntry } from "./menu.js";
import { t } from "./words.js";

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
  return t("quote", `${text}${bytes.length > shown.length ? "…" : ""}`);
}

// The marker moves of a create: each that moved, or where both stand.
function markerMoves(step) {
  const moves = [];
  if (step.frontBefore !== step.front)
    moves.push(t("moved", t("frontName"), step.frontBefore, step.front));
  if (step.rearBefore !== step.rear)
    moves.push(t(moves.length ? "movedToo" : "moved", t("rearName"), step.rearBefore, step.rear));
  return moves.length ? moves.join(t("and")) : t("sameSlot", step.front);
}

// step: what the module tells of it (testqueue.js). The text of a read
// that failed, and why it failed, are the module's: nothing here reads it.
export function explain(step) {
  const bad = quoteInput(step.badText ?? new Uint8Array(0));
  const noNumber = step.badKind === "outOfRange" ? t("outOfRange", bad) : t("notANumber", bad);
  const elements = t("elements", step.count);
  switch (step.outcome) {
    case "start":
      return t("start");
    case "created":
      return t("created", markerMoves(step));
    case "answeredEmpty":
      return step.answer ? t("emptyYes") : t("emptyNo", elements);
    case "answeredFull":
      return step.answer ? t("fullYes", elements) : t("fullNo", elements);
    case "inserted":
      return t("inserted", step.value, step.changedSlot, step.rearBefore, step.rear);
    case "refusedFull":
      return t("refusedFull", step.value);
    case "elementNotANumber":
      return t("elementNotANumber", noNumber);
    case "removed":
      return t("removed", step.value, step.changedSlot, step.frontBefore, step.front);
    case "nothingToRemove":
      return t("nothingToRemove");
    case "printedInOrder":
      return step.count === 0 ? t("printedNothing") : t("printedInOrder", elements);
    case "printedArray":
      return t("printedArray", step.slots.length);
    case "choiceNotANumber":
      return t("choiceNotANumber", noNumber, step.answer);
    default:
      return "";
  }
}

// The step control's caption.
export function caption(step, total) {
  const where = t("stepOf", step.index, total);
  if (step.choice === null) return t("captionStart", where);
  if (step.outcome === "choiceNotANumber") return t("captionNoNumber", where);
  return t("captionChoice", where, step.choice, menuEntry(step.choice).name);
}

// What the end of a session says.
export function endOfSession(endedWith) {
  return t("ended", endedWith, LAST_CHOICE);
}
