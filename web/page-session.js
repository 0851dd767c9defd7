// The session and its input: the program, the session running in it, the
// input waiting to go in (line-queue.js) and what the console holds back
// while a question is open. New sessions, sending, replaying, opening a
// file and Undo all go through here. Tells onSettled after each batch of
// input, with the program's answer, for the page to bring itself up to date.

import { stepEnds } from "./exercise.js";
import { LineQueue } from "./line-queue.js";
import { $ } from "./page-dom.js";
import { questionFor } from "./predict.js";
import { closeQuestion, isPredicting, openQuestion } from "./predict-mode.js";
import { drawBackFrom, follow, show, watch } from "./step-view.js";
import { render, plain, t } from "./words.js";

export const LARGEST_INPUT = 4 << 20; // bytes of one paste, file or link: see refuse()
const SLICE = 2048; // bytes handed over at once: a long line goes in slices
const BUDGET_MS = 12; // work between two frames, so the page keeps answering

const encoder = new TextEncoder();
const decoder = new TextDecoder();

let program; // the compiled module
let session; // the session running in it
let consoleView;
let onSettled = () => {};
const queue = new LineQueue(); // input not yet handed over
let working = false;
let generation = 0; // a new session leaves the old one's work undone
// What New session left, until the new one takes input: Undo brings it back.
let leftBehind = null;
let held = []; // what the console is not to show until the question is answered
// An exercise (exercise.js): { input, ends }, the whole input the session
// is to take and the offsets in it after which each step is made. The
// session has taken the input up to where the learner has stepped.
let exercise = null;
let replayed = 0; // the generation of a replay (Undo, an example, a link): said once, at its end

export function initPageSession(given) {
  ({ program, consoleView, onSettled } = given);
}

export const currentSession = () => session;
export const isWorking = () => working;

// A line as typed, with its line end.
export const typed = (text) => encoder.encode(`${text}\n`);

// Bytes as the console shows them: UTF-8, as typing gives them, whether
// typed, pasted, opened or replayed.
export const shownText = (bytes) => decoder.decode(bytes);

// Starts a session and returns its generation. A session started while
// this one was being made wins: this one is then dropped unseen.
export async function newSession() {
  const mine = ++generation;
  queue.clear();
  working = false;
  closeQuestion();
  // Busy until the new session is in place, so that nothing reads the old one.
  document.body.dataset.busy = "true";
  const started = await program.startSession();
  if (mine !== generation) return mine;
  session = started;
  watch(session);
  consoleView.clear();
  $("output").textContent = "";
  printOutput(session.send(new Uint8Array(0)));
  onSettled("");
  delete document.body.dataset.busy;
  return mine;
}

// Queues input, and hands it over. ask: its steps may ask (typed lines and
// buttons). New input brings the view back to the latest step.
export function send(bytes, { ask = false, ofExercise = false } = {}) {
  if (session.ended) return;
  if (bytes.length) leftBehind = null;
  // Input of the learner's own takes the session elsewhere.
  if (bytes.length && !ofExercise) exercise = null;
  queue.push(bytes, { ask });
  follow();
  consoleView.follow();
  pump();
}

// Hands the queued lines over, a slice at a time, and yields to the page
// whenever it has worked for a frame's time.
async function pump() {
  if (working) return;
  working = true;
  document.body.dataset.busy = "true";
  $("undo").disabled = false; // which stops the paste
  const mine = generation;
  const stepsBefore = session.stepCount;
  let answer = "";
  let yielded = performance.now();
  // In predict mode, what typed lines make the program write waits, with
  // the lines after it, until the step is known: it may ask first.
  let asking = isPredicting();
  const toConsole = (line, output) => {
    if (asking && (held.length || output)) held.push({ line, output });
    else if (line) consoleView.appendTyped(line);
    else printOutput(output);
  };
  for (let line = queue.next(); line && !session.ended; line = queue.next()) {
    if (!line.ask) {
      flushHeld();
      asking = false;
    }
    toConsole(shownText(line.bytes), null);
    for (let at = 0; at < line.bytes.length && !session.ended; at += SLICE) {
      const output = session.send(line.bytes.subarray(at, at + SLICE));
      if (output) toConsole(null, output);
      if (answer.length < 400) answer += output;
      if (performance.now() - yielded > BUDGET_MS) {
        $("status").textContent = t("working", queue.taken, queue.lines);
        await nextFrame();
        if (mine !== generation || !working) return;
        yielded = performance.now();
      }
    }
  }
  queue.clear();
  working = false;
  const count = session.stepCount;
  const asked = asking && count === stepsBefore + 1 && questionFor(session.step(count));
  if (asked) openQuestion({ ...asked, answer });
  else flushHeld();
  // A replay says its step once, when it is in view (replay()).
  if (replayed === mine) onSettled("");
  else onSettled(answer, stepsBefore, { sent: true });
  delete document.body.dataset.busy;
}

// Shows what the console held back.
export function flushHeld() {
  for (const { line, output } of held) {
    if (line) consoleView.appendTyped(line);
    if (output) printOutput(output);
  }
  held = [];
}

const nextFrame = () => new Promise((resolve) => setTimeout(resolve, 0));

// The raw output keeps each piece the program wrote as a text node, in
// groups: an element with many thousand children costs WebKit more for
// each one appended.
const GROUP = 512;
let outputGroup = null;
function printOutput(text) {
  if (!text) return;
  const node = document.createTextNode(text);
  if (!outputGroup?.isConnected || outputGroup.childNodes.length >= GROUP) {
    outputGroup = document.createElement("span");
    $("output").append(outputGroup);
  }
  outputGroup.append(node);
  consoleView.appendOutput(text, node);
}

// Whether an exercise has a step still to come.
export const exerciseGoesOn = () =>
  exercise !== null && !session.ended && exercise.ends.some((end) => end > session.inputSize);

// Hands the exercise's next step to the program, as a typed line is: it
// asks first in predict mode. Returns whether there was one.
export function exerciseStep() {
  if (!exerciseGoesOn() || working) return false;
  const at = session.inputSize;
  const end = exercise.ends.find((offset) => offset > at);
  // After the last step, what follows it goes in with it.
  const last = end === exercise.ends[exercise.ends.length - 1];
  send(exercise.input.subarray(at, last ? exercise.input.length : end), {
    ask: true,
    ofExercise: true,
  });
  return true;
}

// Plans an exercise over input, after what the session has taken (none
// when fresh: the session is then a new one).
function planExercise(input, { fresh }) {
  const before = fresh ? new Uint8Array(0) : session.input(0, session.inputSize);
  return stepEnds(program, before, input);
}

// Undo takes back the last step whole (choice 3 and its element are one),
// or a line that has not made a step yet, such as the choice that ended
// the session. During a paste it first stops the paste.
export function undo() {
  if (working) {
    const { taken, lines } = queue.clear();
    working = false;
    delete document.body.dataset.busy;
    onSettled("");
    $("status").textContent = t("stopped", taken, lines);
    $("announce").textContent = t("stopped", taken, lines);
    return;
  }
  if (session.inputSize === 0) {
    const bytes = leftBehind;
    leftBehind = null;
    if (bytes) replay(bytes, null);
    return;
  }
  closeQuestion();
  const kept = wholeLines(session.input(0, session.undoCut));
  // In an exercise, the step taken back comes again with Next.
  const going = exercise && kept.length === session.undoCut ? exercise : null;
  replay(kept, null, { exercise: going, undone: session.step(session.stepCount) });
}

// New session, as the button starts it: the session it leaves can be
// brought back whole by Undo, until the new one takes input.
export async function startAfresh() {
  const left = session && session.inputSize > 0 ? session.input(0, session.inputSize) : null;
  exercise = null;
  await newSession();
  leftBehind = left;
  onSettled("");
}

// Whether Undo would bring back the session New session left.
export function canBringBack() {
  return leftBehind !== null;
}

// Input kept by Undo, which may cut inside a line where steps share one:
// it goes in whole, with a line end of its own.
export function wholeLines(bytes) {
  if (bytes.length === 0 || bytes[bytes.length - 1] === 0x0a) return bytes;
  const ended = new Uint8Array(bytes.length + 1);
  ended.set(bytes);
  ended[bytes.length] = 0x0a;
  return ended;
}

// A new session over the given bytes, then the step to show (the last
// when null). A last line without its line end goes into the line box.
// In predict mode, a link or an example is an exercise: the session takes
// its input up to the step shown (the first when none is named), and the
// rest a step at a time, with Next. exercise: one that goes on (Undo).
export async function replay(
  bytes,
  step,
  { asExercise = false, exercise: going = null, undone = null } = {},
) {
  drawBackFrom(undone);
  try {
    await replayIn(bytes, step, asExercise, going);
  } finally {
    drawBackFrom(null);
  }
}

async function replayIn(bytes, step, asExercise, going) {
  const { whole, rest } = splitLastLine(bytes);
  let planned = going;
  if (!planned && asExercise && isPredicting()) {
    planned = await planExercise(whole, { fresh: true });
    step ??= 0;
    const cut = step === 0 ? 0 : (planned.ends[Math.min(step, planned.ends.length) - 1] ?? 0);
    bytes = whole.subarray(0, cut);
  }
  const mine = await newSession();
  if (mine !== generation) return; // a newer session started meanwhile
  if (rest.length && !going) $("line").value = shownText(rest);
  replayed = mine;
  send(planned ? bytes : whole);
  exercise = planned;
  follow(step === null);
  await untilDone(mine);
  if (mine !== generation) return;
  replayed = 0;
  if (step !== null) show(Math.min(step, session.stepCount));
  onSettled("", 0, { replayed: true });
}

// The bytes up to their last line end, and what follows it.
function splitLastLine(bytes) {
  const end = bytes.lastIndexOf(0x0a) + 1;
  return { whole: bytes.subarray(0, end), rest: bytes.subarray(end) };
}

// Resolves once the session of that generation has taken all its input.
async function untilDone(mine) {
  while (working && mine === generation) await nextFrame();
}

export async function openFile(file) {
  if (file.size > LARGEST_INPUT) return refuse(file.size);
  const { whole, rest } = splitLastLine(new Uint8Array(await file.arrayBuffer()));
  if (rest.length) $("line").value += shownText(rest);
  // In predict mode a file is an exercise: its steps come one by one, with Next.
  if (isPredicting() && !session.ended) {
    exercise = await planExercise(whole, { fresh: false });
    onSettled("", 0, { replayed: true });
    $("next").focus();
    return;
  }
  send(whole);
  $("line").focus();
}

// Input past LARGEST_INPUT is refused at once, with what to do instead:
// the page keeps all the output, and a tab has only so much room.
export function refuse(size) {
  render($("notice"), t("tooLarge", size, LARGEST_INPUT));
  $("notice").hidden = false;
  $("announce").textContent = plain(t("tooLarge", size, LARGEST_INPUT));
}
