// The handout: printed, the page is the session step by step, each step
// its line, the array as drawn and the explanation, with no buttons. It
// is made when the page is about to print, from the session as it stands,
// and owns nothing between prints.

import { explain } from "./explain.js";
import { $ } from "./page-dom.js";
import { currentSession, shownText } from "./page-session.js";
import { openQuestionNow } from "./predict-mode.js";
import { markersAt } from "./step-view.js";
import { t } from "./words.js";

// A printed handout of more steps than this would run to hundreds of
// pages; the rest is named, not drawn.
const HANDOUT_STEPS = 300;

export function watchPrinting() {
  window.addEventListener("beforeprint", makeHandout);
  matchMedia("print").addEventListener("change", (printing) => {
    if (printing.matches) makeHandout();
  });
}

function makeHandout() {
  const session = currentSession();
  if (!session) return;
  // An open question holds its step back: printed, the session stops
  // before it, as the screen does.
  const held = openQuestionNow();
  const count = held ? held.step - 1 : session.stepCount;
  const last = Math.min(count, HANDOUT_STEPS);
  const title = document.createElement("h2");
  title.id = "handout-title";
  title.textContent = t("handoutTitle");
  const blocks = [title];
  for (let k = 1; k <= last; k++) blocks.push(stepBlock(session, k, count));
  if (count > last) {
    const rest = document.createElement("p");
    rest.textContent = t("handoutRest", count - last);
    blocks.push(rest);
  }
  $("handout").replaceChildren(...blocks);
}

function stepBlock(session, k, count) {
  const step = session.step(k);
  const block = document.createElement("section");
  block.dataset.handoutStep = String(k);
  const line = document.createElement("h3");
  const typed = document.createElement("code");
  typed.textContent = shownText(session.input(...step.input)).replace(/\n$/, "");
  line.append(`${t("stepOf", k, count)}: `, typed);
  const slots = document.createElement("div");
  slots.className = "handout-slots";
  step.slots.forEach((value, i) => {
    const cell = document.createElement("div");
    cell.className = "handout-cell";
    cell.dataset.inQueue = String(step.inQueue[i]);
    cell.append(`[${i}] `, value);
    for (const name of markersAt(step, i)) {
      const mark = document.createElement("span");
      mark.className = "handout-marker";
      mark.textContent = t("marker")[name];
      cell.append(mark);
    }
    slots.append(cell);
  });
  const words = document.createElement("p");
  words.textContent = explain(step);
  block.append(line, slots, words);
  return block;
}
