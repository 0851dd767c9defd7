// What the page says of the session: the status line (what the program
// waits for, or that it has ended), the announcement after each batch of
// input, and which controls the session's state leaves enabled. Owns
// nothing; it reads the session, the step in view and the open question.

import { endOfSession, explain } from "./explain.js";
import { INSERT } from "./menu.js";
import { $ } from "./page-dom.js";
import { canBringBack, currentSession, isWorking } from "./page-session.js";
import { questionText } from "./predict.js";
import { focusAnswers, openQuestionNow } from "./predict-mode.js";
import { isFollowing, show, shownStep } from "./step-view.js";
import { plain, t } from "./words.js";

// What the program waits for, as the module tells it: a choice, or the
// element of choice 3.
export function waitingFor() {
  const session = currentSession();
  return session.step(session.stepCount).waitsFor;
}

// After a batch of lines: the latest step in view (and in the address),
// the session's state, and one announcement.
export function settle(answer, stepsBefore = 0, { sent = false } = {}) {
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
  if (question) {
    $("announce").textContent = plain(questionText(question));
    focusAnswers();
  } else if (sent || answer) announce(answer, stepsBefore, count);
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

// The program's answer, in its own words, then what the steps did.
// A batch with no step still says what the program now waits for.
export function announce(answer, stepsBefore, count, before = "") {
  const session = currentSession();
  const words = [before];
  const first = Math.max(stepsBefore + 1, count - 2);
  if (count - stepsBefore > 3) words.push(t("steps", count - stepsBefore));
  for (let k = first; k <= count; k++) words.push(explain(session.step(k)));
  if (session.ended) words.push(endOfSession(session.endedWith));
  else if (count === stepsBefore) words.push($("status").textContent);
  const program = document.createElement("samp");
  program.textContent = answer.replace(/\s+/g, " ").trim();
  $("announce").replaceChildren(program, " ", words.filter(Boolean).join(" "));
}
