// Every step put into words, from what the module tells of it
// (testqueue.js): the outcome, the values and the slots, in the page's
// language (words.js). Nothing here works out what the queue does; it only
// says it.

import { LAST_CHOICE, menuEntry } from "./menu.js";
import { printedValues } from "./predict.js";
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

// The character that a text cut short begins: a byte or two of one that
// the input goes on to finish. Null when the text ends whole.
const utf8 = new TextDecoder("utf-8", { fatal: true });
function characterBegun(bad, following) {
  let lead = bad.length - 1;
  while (lead >= 0 && bad[lead] >= 0x80 && bad[lead] < 0xc0) lead--;
  if (lead < 0 || bad[lead] < 0xc0) return null;
  const length = bad[lead] >= 0xf0 ? 4 : bad[lead] >= 0xe0 ? 3 : 2;
  const have = bad.length - lead;
  const rest = (following ?? new Uint8Array(0)).subarray(0, length - have);
  if (have >= length || rest.length < length - have) return null;
  try {
    const bytes = new Uint8Array([...bad.subarray(lead), ...rest]);
    return { text: utf8.decode(bytes), oneByte: have === 1 };
  } catch {
    return null; // not UTF-8 after all: its bytes are all there is to say
  }
}

// A marker's move: named as a wrap-around when it goes past the last slot.
const move = (name, from, to) => t(to < from ? "wrapped" : "moved", t(name), from, to);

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
  const badText = step.badText ?? new Uint8Array(0);
  const begun = characterBegun(badText, step.badFollowing);
  const bad = begun
    ? t("partOf", quoteInput(badText), begun.text, begun.oneByte)
    : quoteInput(badText);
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
      return t(
        "inserted",
        step.value,
        step.changedSlot,
        move("rearName", step.rearBefore, step.rear),
      );
    case "refusedFull":
      return t("refusedFull", step.value);
    case "elementNotANumber":
      return t("elementNotANumber", noNumber);
    case "removed":
      return t(
        "removed",
        step.value,
        step.changedSlot,
        move("frontName", step.frontBefore, step.front),
      );
    case "nothingToRemove":
      return t("nothingToRemove");
    case "printedInOrder":
      return step.count === 0 ? t("printedNothing") : t("printedInOrder", elements);
    case "printedArray":
      return t("printedArray", step.slots.length);
    case "choiceNotANumber":
      return t("choiceNotANumber", noNumber, step.answer);
    case "endingChoice":
      return t("endingChoice", step.choice, LAST_CHOICE);
    default:
      return "";
  }
}

// A step as a screen reader hears it: its explanation, then what it
// printed, read as the elements in order rather than as a dash string.
export function said(step) {
  const printed = printedValues(step);
  return printed.length ? `${explain(step)} ${t("printout", printed)}` : explain(step);
}

// The step control's caption.
export function caption(step, total) {
  const where = t("stepOf", step.index, total);
  if (step.choice === null) return t("captionStart", where);
  if (step.outcome === "choiceNotANumber") return t("captionNoNumber", where);
  if (step.outcome === "endingChoice") return t("captionEnd", where, step.choice);
  return t("captionChoice", where, step.choice, menuEntry(step.choice).name);
}

// What the end of a session says.
export function endOfSession(endedWith) {
  return t("ended", endedWith, LAST_CHOICE);
}
