// What the page says of the session: the status line (what the program
// waits for, or that it has ended), the announcement after each batch of
// input, and which controls the session's state leaves enabled. Owns
// nothing; it reads the session, the step in view and the open question.

import { endOfSession, said } from "./explain.js";
import { INSERT } from "./menu.js";
import { $ } from "./page-dom.js";
import { canBringBack, currentSession, isWorking } from "./page-session.js";
import { focusAnswers, openQuestionNow } from "./predict-mode.js";
import { isFollowing, sayShown, show, shownStep } from "./step-view.js";
import { render, t, withMarkerNames } from "./words.js";

// What the program waits for, as the module tells it: a choice, or the
// element of choice 3.
export function waitingFor() {
  const session = currentSession();
  return session.step(session.stepCount).waitsFor;
}

// After a batch of lines: the latest step in view (and in the address),
// the session's state, and one announcement.
export function settle(answer, stepsBefore = 0, { sent = false, replayed = false } = {}) {
  const session = currentSession();
  const question = openQuestionNow();
  const count = session.stepCount;
  // An open question keeps the queue as it was before its step.
  show(question ? count - 1 : isFollowing() ? count : shownStep(), { mark: false });
  sayState();
  const prompt = waitingFor();
  for (const button of $("menu").querySelectorAll("button"))
    button.disabled =
      session.ended ||
      question !== null ||
      (prompt === "element" && button.dataset.choice !== String(INSERT));
  $("line").disabled = $("send-line").disabled = session.ended || question !== null;
  // A file would run the step the question holds back; the words of the
  // question and its answers stay those it was asked in.
  $("open-file").disabled = question !== null;
  document.querySelector('[data-action="language"]').disabled = question !== null;
  $("undo").disabled = session.inputSize === 0 && !isWorking() && !canBringBack();
  // The question is heard where the focus goes, not in the live region too.
  if (question) {
    $("announce").textContent = "";
    focusAnswers();
  } else if (replayed) sayShown();
  else if (sent || answer) announce(stepsBefore, count);
  // At the end, the focus goes to the status line, which says what ended it
  // and where no key does anything: never to New session, where a stray
  // Enter would start afresh, nor to Undo, where it would take back a line.
  if (session.ended && document.activeElement?.disabled !== false) $("status").focus();
}

// The status line: what the program waits for, or that it has ended.
export function sayState() {
  const session = currentSession();
  if (!session) return;
  $("status").textContent = openQuestionNow()
    ? t("answerFirst")
    : session.ended
      ? endOfSession(session.endedWith)
      : waitingFor() === "element"
        ? t("waitsForElement")
        : t("waitsForChoice");
}

// What a batch of steps did, in words, each step once: its explanation,
// then what it printed, read as the elements in order. A long paste says
// how many steps it made and the last; a batch with no step says what the
// program now waits for. The program's raw output is in the console, not
// read out: its prompts would come before every step.
export function announce(stepsBefore, count, before = "") {
  const session = currentSession();
  const words = [before];
  const first = count - stepsBefore > MOST_SAID ? count : stepsBefore + 1;
  if (first > stepsBefore + 1) words.push(t("stepsLast", count - stepsBefore));
  for (let k = first; k <= count; k++) words.push(said(session.step(k)));
  if (session.ended) words.push(endOfSession(session.endedWith));
  else if (count === stepsBefore) words.push($("status").textContent);
  render($("announce"), withMarkerNames(words.filter(Boolean).join(" ")));
}

// Steps a line or a paste says one by one: past it, a screen reader
// would read for minutes.
const MOST_SAID = 10;
