// The handout: printed, the page is the session step by step, under a key
// to its marks: each step its line, the array as drawn, the explanation,
// what it printed, and front, rear and the count, with no buttons. It is
// made when the page is about to print, from the session as it stands,
// and owns nothing between prints.

import { explain } from "./explain.js";
import { $ } from "./page-dom.js";
import { currentSession, shownText } from "./page-session.js";
import { printedValues } from "./predict.js";
import { openQuestionNow } from "./predict-mode.js";
import { markersAt } from "./step-view.js";
import { render, t, withMarkerNames } from "./words.js";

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
  const key = document.createElement("p");
  key.className = "handout-key";
  render(key, t("handoutKey"));
  const blocks = [title, key];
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
  const values = document.createElement("p");
  values.className = "handout-values";
  render(values, withMarkerNames(t("handoutValues", step.front, step.rear, step.count)));
  block.append(line, slots, words);
  const printed = printedValues(step);
  if (printed.length) {
    const printout = document.createElement("p");
    const text = document.createElement("samp");
    text.textContent = printed.map((value) => `${value}-`).join("");
    printout.append(t("handoutPrinted"), text);
    block.append(printout);
  }
  block.append(values);
  return block;
}
