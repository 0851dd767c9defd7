// Predict mode: whether it is on, the open question, the score, and the
// step the last verdict is about. The questions themselves come from
// predict.js. Tells onClosed when a question closes (what the console held
// back may show), onSettle when turning the mode off drops one, and
// onAnswered with the question and the verdict's words. The score is the
// learner's: it outlasts New session, until they reset it, and a course
// page that frames this one is told each verdict.

import { $ } from "./page-dom.js";
import {
  answerWords,
  buttonText,
  questionText,
  slotValueWords,
  stateAnswers,
  takesSlots,
} from "./predict.js";
import { plain, render, t, withMarkerNames } from "./words.js";

let predicting = false; // a typed step asks before it shows
let question = null; // the open question: { step, kind, right, value, answer }
let verdictStep = -1; // the step the last verdict is about
const score = { right: 0, asked: 0 };
let hooks = { onClosed() {}, onSettle() {}, onAnswered() {} };

export function initPredictMode(given) {
  hooks = given;
}

export const isPredicting = () => predicting;
export const openQuestionNow = () => question;

export function openQuestion(asked) {
  question = asked;
  // The last verdict was about another question.
  verdictStep = -1;
  $("verdict").hidden = true;
  render($("question-text"), questionText(asked));
  // A slot is answered by pressing it in the drawing, or by its button
  // here: with the others, a Tab away from where the focus goes.
  const slots = takesSlots(asked) ? [...document.querySelectorAll("[data-slot]")] : [];
  $("answers").replaceChildren(
    ...[...slots.map((slot) => slot.dataset.slot), ...asked.answers].map((answer) =>
      answerButton(asked, answer),
    ),
  );
  // The focus goes to the group (focusAnswers): its name is the question,
  // so it is heard once, there.
  $("answers").setAttribute("aria-label", plain(questionText(asked)));
  $("question").hidden = false;
  $("slots").dataset.asking = String(takesSlots(asked));
  // Empty? Full? The count and the slots coloured as in the queue would
  // answer it: the page hides both while it is open (style.css), and a
  // slot is read as its value alone.
  document.body.dataset.asking = asked.kind;
  if (stateAnswers(asked))
    for (const slot of document.querySelectorAll("[data-slot]"))
      slot
        .closest(".cell")
        .setAttribute("aria-label", slotValueWords(slot.dataset.slot, slot.textContent));
}

function answerButton(asked, answer) {
  const button = document.createElement("button");
  button.type = "button";
  button.dataset.answer = answer;
  if (asked.printouts) button.className = "printout";
  button.textContent = buttonText(asked, answer);
  return button;
}

// The focus goes to the answers' group, which names the question: from
// there every answer is a Tab away.
export function focusAnswers() {
  $("answers").focus({ preventScroll: true });
  // The slots the question is about stay in view, where the array has only
  // a strip of the screen (a phone): the answers follow them, a Tab away.
  $("slots").scrollIntoView({ block: "nearest" });
}

// Ends the open question, answered or not.
export function closeQuestion() {
  if (!question) return;
  question = null;
  $("question").hidden = true;
  $("answers").replaceChildren();
  delete $("slots").dataset.asking;
  delete document.body.dataset.asking;
  hooks.onClosed();
}

export function answerQuestion(answer) {
  if (!question) return;
  const asked = question;
  const right = answer === asked.right;
  score.asked++;
  if (right) score.right++;
  closeQuestion();
  verdictStep = asked.step;
  const verdict = $("verdict");
  verdict.dataset.verdict = right ? "right" : "wrong";
  const said = document.createElement("span");
  said.textContent = right
    ? t("right")
    : t("wrong", answerWords(asked, answer, { yours: true }), answerWords(asked, asked.right));
  const why = document.createElement("span");
  why.dataset.why = "";
  render(why, withMarkerNames(asked.why()));
  verdict.replaceChildren(said, ...(right ? [] : [" ", why]));
  updateScore();
  tellFramingPage(right, asked, answer);
  hooks.onAnswered(asked, verdict.textContent);
}

// A course page that frames this one keeps the score: each verdict goes to
// it as a message, with the step it was about, the kind of question and
// the learner's answer (a slot, yes or no, full or empty, or the printout
// as its text). Only the learner's own work goes, and to whichever page
// frames this one: it is no secret.
function tellFramingPage(right, asked, answer) {
  if (window.parent === window) return;
  window.parent.postMessage(
    {
      type: "testqueue-verdict",
      right,
      asked: score.asked,
      score: score.right,
      step: asked.step,
      question: asked.kind,
      answer: answer === null ? null : asked.printouts ? asked.printouts[answer] : answer,
    },
    "*",
  );
}

// An answer given by a slot: only while a question that takes slots is open.
export function answerBySlot(slot) {
  if (question && takesSlots(question)) answerQuestion(slot);
}

// The verdict shows beside its own step only.
export function showVerdictFor(step) {
  $("verdict").hidden = step !== verdictStep;
}

export function updateScore() {
  $("score").hidden = score.asked === 0 && !predicting;
  $("reset-score").hidden = score.asked === 0;
  $("score").textContent = t("score", score.right, score.asked);
}

// The question, its answers and the score again, in the page's language.
export function rewordQuestion() {
  if (question) {
    render($("question-text"), questionText(question));
    $("answers").setAttribute("aria-label", plain(questionText(question)));
    for (const button of $("answers").querySelectorAll("[data-answer]"))
      button.textContent = buttonText(question, button.dataset.answer);
  }
  updateScore();
}

export function resetScore() {
  score.right = score.asked = 0;
  verdictStep = -1;
  updateScore();
}

// Turned off while a question is open, the question counts as asked and
// not answered: its step then shows, so it can no longer be asked.
export function setPredicting(on) {
  predicting = on;
  $("predict").setAttribute("aria-pressed", String(on));
  if (!on && question) {
    score.asked++;
    tellFramingPage(false, question, null);
    closeQuestion();
    hooks.onSettle();
  }
  updateScore();
}
