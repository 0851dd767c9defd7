// Play: steps through the session from the step in view, one step at a
// time at the learner's speed, until the last step or a second press.
// Owns the timer. Stepping goes through step-view.js, so an open question
// holds play where it holds any other stepping.

import { $ } from "./page-dom.js";
import { currentSession } from "./page-session.js";
import { shownStep, stepTo } from "./step-view.js";

// The speeds the slider offers, in milliseconds a step, slowest first.
const STEP_TIMES = [2000, 1200, 700, 350];

let timer = null;

const isPlaying = () => timer !== null;

export function togglePlay() {
  if (isPlaying()) return pause();
  // From the last step, play starts again from the first.
  if (shownStep() >= currentSession().stepCount) stepTo(0);
  $("play").setAttribute("aria-pressed", "true");
  timer = setTimeout(playOn, stepTime());
}

export function pause() {
  clearTimeout(timer);
  timer = null;
  $("play").setAttribute("aria-pressed", "false");
}

const stepTime = () => STEP_TIMES[Number($("speed").value)] ?? STEP_TIMES[1];

function playOn() {
  const next = shownStep() + 1;
  stepTo(next);
  if (shownStep() !== next || next >= currentSession().stepCount) return pause();
  timer = setTimeout(playOn, stepTime());
}
