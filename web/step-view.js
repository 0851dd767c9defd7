// The view of a step: which step of the session is in view, whether the
// view follows the latest, and the drawing of it (the slots and markers,
// the values panel, the words, the step controls, the code panel and the
// console's marked output). Tells onShown the step each time it shows one.

import { caption, explain, said } from "./explain.js";
import { $ } from "./page-dom.js";
import { openQuestionNow } from "./predict-mode.js";
import { slotValueWords, stateAnswers } from "./predict.js";
import { testOf } from "./queue-tests.js";
import { language, render, t, withMarkerNames } from "./words.js";

let session = null; // the session in view
let firstWrites = null; // { seen, at }: the first step that inserted into each slot
let shown = 0; // the step in view
let drawn = -1; // the step the drawing showed last
let following = true; // the view moves on with each new step
let consoleView;
let codePanel;
let onShown = () => {};
// An exercise's steps still to come (page-session.js): whether there is
// one, and a call that hands it over, to show once it is made.
let exercise = { goesOn: () => false, stepOn: () => false };

export function initStepView(views) {
  ({ consoleView, codePanel, onShown } = views);
  exercise = views.exercise ?? exercise;
}

// A new session comes into view, at its latest step.
export function watch(next) {
  session = next;
  firstWrites = null;
  drawn = -1;
  following = true;
}

// Whether an insert has written slot i by step k. The steps are read once,
// in order, and only until every slot has been written.
function writtenBy(k) {
  firstWrites ??= { seen: 0, at: new Map() };
  const { at } = firstWrites;
  while (firstWrites.seen < k && at.size < session.slotCount) {
    const step = session.step(++firstWrites.seen);
    if (step.outcome === "inserted" && !at.has(step.changedSlot))
      at.set(step.changedSlot, step.index);
  }
  return (i) => at.has(i) && at.get(i) <= k;
}

// The markers at slot i in a step: "front", "rear", both or neither.
export const markersAt = (step, i) => ["front", "rear"].filter((name) => step[name] === i);

export const shownStep = () => shown;
export const isFollowing = () => following;
export function follow(on = true) {
  following = on;
}

// The page holds the slots as the program starts them, to keep their room
// while it loads; they are drawn again for the program's own count.
export function drawSlots(count) {
  const slots = $("slots");
  slots.replaceChildren();
  slots.style.setProperty("--n", String(count)); // the module's QSIZE
  slots.dataset.count = String(count);
  for (let i = 0; i < count; i++) {
    const cell = document.createElement("div");
    cell.className = "cell";
    cell.setAttribute("role", "listitem");
    cell.style.setProperty("--i", String(i));
    const index = document.createElement("span");
    index.className = "index";
    index.setAttribute("aria-hidden", "true");
    index.textContent = `[${i}]`;
    const slot = document.createElement("div");
    slot.className = "slot";
    slot.dataset.slot = String(i);
    cell.append(index, slot);
    slots.append(cell);
  }
  for (const name of ["front", "rear"]) {
    const marker = document.createElement("span");
    marker.className = `marker ${name}`;
    marker.dataset.marker = name;
    marker.setAttribute("aria-hidden", "true");
    marker.dataset.name = name;
    slots.append(marker);
  }
}

// How a marker goes to where step k has it, from the step drawn before:
// - one step on: it glides forward, as the step moved it; past the last
//   slot it goes on off the end and in again before the first ("wrap");
// - one step back (Previous, Undo): it goes back along the same path, a
//   wrap undone off the start and in past the last ("unwrap");
// - a create, either way: straight between its slot and slot 0;
// - anything else (several steps at once, a jump): it is put there, with
//   no glide, which would go back across the slots or miss a lap.
function markerMove(name, step) {
  const n = step.slots.length;
  const movedBy = (s) => s.outcome !== "created" && s[name] === (s[`${name}Before`] + 1) % n;
  // While Undo's session is replayed, the markers wait for its last step.
  if (undone && step.index !== undone.index - 1) return { how: "hold" };
  if (step.index > 0 && step.index === drawn + 1) {
    const from = step[`${name}Before`];
    if (from === step[name]) return { how: "stay" };
    return { how: movedBy(step) && step[name] < from ? "wrap" : "glide", from };
  }
  const later = undone ?? (drawn === step.index + 1 ? session.step(drawn) : null);
  if (later && later.index === step.index + 1) {
    const from = later[name];
    if (from === step[name]) return { how: "stay" };
    return { how: movedBy(later) && from < step[name] ? "unwrap" : "glide", from };
  }
  return { how: drawn === step.index ? "stay" : "jump" };
}

function moveMarker(marker, name, step) {
  const { how, from } = markerMove(name, step);
  // Drawn again where it stands: a glide or a wrap still running goes on.
  if (how === "hold" || (drawn === step.index && marker.dataset.index === String(step[name])))
    return;
  // A wrap's animation still running ends first, at its slot, so that the
  // next starts afresh; a jump is made with no transition at all.
  delete marker.dataset.wrapped;
  marker.dataset.jump = String(how === "jump");
  void marker.offsetWidth;
  marker.dataset.index = String(step[name]);
  marker.style.setProperty("--at", String(step[name]));
  if (step.index > 0 && step[`${name}Before`] !== step[name]) marker.dataset.moved = "true";
  else delete marker.dataset.moved;
  if (how === "wrap" || how === "unwrap") {
    marker.style.setProperty("--from", String(from));
    marker.dataset.wrapped = how === "wrap" ? "forward" : "back";
  }
  if (how === "jump") {
    void marker.offsetWidth;
    marker.dataset.jump = "false";
  }
}

// The step Undo took away, so that the markers move back from it to the
// last step of the session replayed in its place (page-session.js); null
// once that is drawn, or the replay is over.
let undone = null;
export function drawBackFrom(step) {
  undone = step;
}

// Shows step k: the drawing, the words, the console's line.
// The steps there are to see: while a question is open, its step is not yet.
const visibleCount = () => session.stepCount - (openQuestionNow() ? 1 : 0);

export function show(k, { mark = true } = {}) {
  const count = visibleCount();
  shown = Math.max(0, Math.min(k, count));
  following = shown === count;
  const step = session.step(shown);

  const written = writtenBy(shown);
  const outside = { stale: false, unwritten: false }; // what the slots out of the queue hold
  document.querySelectorAll("[data-slot]").forEach((slot, i) => {
    slot.textContent = step.slots[i];
    slot.dataset.inQueue = String(step.inQueue[i]);
    if (step.changedSlot === i) slot.dataset.changed = "true";
    else delete slot.dataset.changed;
    const names = markersAt(step, i).map((name) => t(`${name}Name`));
    const state = step.inQueue[i] ? "inQueue" : written(i) ? "stale" : "unwritten";
    if (state !== "inQueue") outside[state] = true;
    slot
      .closest(".cell")
      .setAttribute(
        "aria-label",
        stateAnswers(openQuestionNow())
          ? slotValueWords(i, step.slots[i])
          : t("slot", i, step.slots[i], state, names),
      );
  });
  for (const name of ["front", "rear"])
    moveMarker(document.querySelector(`[data-marker="${name}"]`), name, step);
  if (undone?.index === step.index + 1) undone = null;
  drawn = shown;

  showValues(step);
  $("explanation").textContent = explain(step);
  // The legend names what the slots out of the queue hold: left behind by
  // a removal, or never written by an insert (before any choice, every slot).
  const legend = document.querySelector(".legend");
  const kind =
    shown === 0
      ? "start"
      : outside.stale && outside.unwritten
        ? "both"
        : outside.unwritten
          ? "unwritten"
          : "stale";
  const legendFor = `${language()} ${kind}`;
  if (legend.dataset.shownFor !== legendFor) {
    legend.dataset.shownFor = legendFor;
    render(legend, t("legend", kind));
  }
  codePanel.show(session.roundOf(shown), (name) =>
    shown > 0 ? t("codeWhere", name) : t("codeBefore"),
  );
  $("step-caption").textContent = caption(step, count);
  const range = $("step");
  range.max = String(count);
  range.value = String(shown);
  range.setAttribute("aria-valuetext", caption(step, count));
  // Beside the slider, a field that reaches any step exactly.
  const field = $("step-number");
  field.max = String(count);
  if (document.activeElement !== field) field.value = String(shown);
  setEnabled($("previous"), shown > 0);
  setEnabled($("next"), shown < count || (shown === count && exercise.goesOn()));
  if (mark) consoleView.markOutput(shown > 0 ? step.output : null);
  else consoleView.markOutput(null);
  onShown(shown);
}

// The markers and the count as numbers. A step that tests shows the test
// as it was worked out, before the step, so beside it the values before
// the step stand too, each with the value after it: one moment for both.
function showValues(step) {
  const test = testOf(step);
  const before = { front: step.frontBefore, rear: step.rearBefore, count: step.countBefore };
  for (const name of ["front", "rear", "count"]) {
    document.querySelector(`[data-value="${name}"]`).textContent = String(step[name]);
    showBefore(document.querySelector(`[data-before="${name}"]`), test && before[name]);
  }
  $("test-row").hidden = test === null;
  render($("test-row").querySelector("dt"), t(test === null ? "testName" : "testBeforeName"));
  render(document.querySelector('[data-value="test"]'), withMarkerNames(test ?? ""));
}

// A value before the step, as "0 →" before the value after it, with the
// words that say which is which for a screen reader.
function showBefore(element, value) {
  element.hidden = value === null || value === undefined;
  if (element.hidden) return;
  const hidden = (text) =>
    Object.assign(document.createElement("span"), {
      className: "visually-hidden",
      textContent: text,
    });
  const arrow = Object.assign(document.createElement("span"), { textContent: " →" });
  arrow.setAttribute("aria-hidden", "true");
  element.title = t("beforeStep");
  element.replaceChildren(
    hidden(`${t("beforeStep")} `),
    String(value),
    arrow,
    hidden(` ${t("afterStep")}`),
  );
}

// A step button at its end says so, and keeps the focus: pressing it on
// does nothing, rather than the focus jumping to the button that goes the
// other way.
function setEnabled(button, enabled) {
  button.setAttribute("aria-disabled", String(!enabled));
}

// Steps by the learner's hand: shows the step and says it.
export function stepTo(k) {
  // Past the last step made, an exercise makes its next one, which asks
  // before it shows.
  if (k > visibleCount() && shown === visibleCount() && !openQuestionNow() && exercise.stepOn())
    return;
  show(k);
  sayShown();
}

// The step in view, once, with where it is: as stepping, Undo and a
// replay leave it.
export function sayShown() {
  const step = session.step(shown);
  render($("announce"), withMarkerNames(`${caption(step, visibleCount())}. ${said(step)}`));
}
