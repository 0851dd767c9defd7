// Play: steps through the session from the step in view, one step at a
// time at the learner's speed, until the last step or a second press.
// Owns the timer. Stepping goes through step-view.js, so an open question
// holds play where it holds any other stepping.

import { $ } from "./page-dom.js";
import { currentSession, exerciseGoesOn, isWorking } from "./page-session.js";
import { openQuestionNow } from "./predict-mode.js";
import { shownStep, stepTo } from "./step-view.js";

// The speeds the slider offers, in milliseconds a step, slowest first.
const STEP_TIMES = [2000, 1200, 700, 350];

let timer = null;

const isPlaying = () => timer !== null;

export function togglePlay() {
  if (isPlaying()) return pause();
  // From the last step, play starts again from the first.
  if (shownStep() >= currentSession().stepCount && !exerciseGoesOn()) stepTo(0);
  $("play").setAttribute("aria-pressed", "true");
  timer = setTimeout(playOn, stepTime());
}

export function pause() {
  clearTimeout(timer);
  timer = null;
  $("play").setAttribute("aria-pressed", "false");
}

const stepTime = () => STEP_TIMES[Number($("speed").value)] ?? STEP_TIMES[1];

// An exercise's step is made while play waits: it goes on unless the step
// asks, and a question holds it as it holds any stepping.
function playOn() {
  const next = shownStep() + 1;
  stepTo(next);
  const making = isWorking() && !openQuestionNow();
  if (!making && shownStep() !== next) return pause();
  if (!making && next >= currentSession().stepCount && !exerciseGoesOn()) return pause();
  timer = setTimeout(playOn, stepTime());
}
