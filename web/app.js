// The page: a console that reads like the terminal, the menu as buttons,
// the array drawn and each step explained, stepping back and forth, undo,
// sessions shared by address or opened from a file. The program runs in
// the module (testqueue.js); nothing here knows how the queue or the menu
// work: the module tells what each step did, explain.js says it.

import { loadTestQueue } from "./testqueue.js";
import { CodePanel } from "./code-panel.js";
import { ConsoleView } from "./console-view.js";
import { LineQueue } from "./line-queue.js";
import { ANSWERS, answerWords, questionFor, questionText, takesSlots } from "./predict.js";
import { caption, endOfSession, explain } from "./explain.js";
import { GLOSSARY, INSERT, MENU, meaningOf } from "./menu.js";
import {
  LONGEST_LINK,
  decodeSession,
  encodeInput,
  fragmentOf,
  settingsFragment,
  settingsOf,
} from "./share.js";
import { language, plain, render, setLanguage, t } from "./words.js";

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();

const SLICE = 2048; // bytes handed over at once: a long line goes in slices
const LARGEST_INPUT = 4 << 20; // bytes of one paste, file or link: see refuse()
const BUDGET_MS = 12; // work between two frames, so the page keeps answering

let program; // the compiled module
let session; // the session running in it
let consoleView;
let codePanel;
const queue = new LineQueue(); // input not yet handed over
let shown = 0; // the step in view
let following = true; // the view moves on with each new step
let working = false;
let generation = 0; // a new session leaves the old one's work undone
let lastFragment = "";
let predicting = false; // predict mode: a typed step asks before it shows
let question = null; // the open question: { step, kind, right, value }
let held = []; // what the console is not to show until the question is answered
let verdictStep = -1; // the step the last verdict is about
const score = { right: 0, asked: 0 };

// Sessions ---------------------------------------------------------------

// Starts a session and returns its generation. A session started while
// this one was being made wins: this one is then dropped unseen.
async function newSession() {
  const mine = ++generation;
  queue.clear();
  working = false;
  closeQuestion();
  // Busy until the new session is in place, so that nothing reads the old one.
  document.body.dataset.busy = "true";
  const started = await program.startSession();
  if (mine !== generation) return mine;
  session = started;
  consoleView.clear();
  $("output").textContent = "";
  printOutput(session.send(new Uint8Array(0)));
  following = true;
  settle("");
  delete document.body.dataset.busy;
  return mine;
}

// Queues input, and hands it over. ask: its steps may ask (typed lines and
// buttons). New input brings the view back to the latest step.
function send(bytes, { ask = false } = {}) {
  if (session.ended) return;
  queue.push(bytes, { ask });
  following = true;
  consoleView.follow();
  pump();
}

const typed = (text) => encoder.encode(`${text}\n`);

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
  let asking = predicting;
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
  settle(answer, stepsBefore, { sent: true });
  delete document.body.dataset.busy;
}

// Bytes as the console shows them: UTF-8, as typing gives them, whether
// typed, pasted, opened or replayed.
const decoder = new TextDecoder();
const shownText = (bytes) => decoder.decode(bytes);

// Shows what the console held back.
function flushHeld() {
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

// After a batch of lines: the latest step in view (and in the address),
// the session's state, and one announcement.
function settle(answer, stepsBefore = 0, { sent = false } = {}) {
  const count = session.stepCount;
  // An open question keeps the queue as it was before its step.
  show(question ? count - 1 : following ? count : shown, { mark: false }); // saves the address
  sayState();
  const prompt = waitingFor();
  for (const button of $("menu").querySelectorAll("button"))
    button.disabled =
      session.ended ||
      question !== null ||
      (prompt === "element" && button.dataset.choice !== String(INSERT));
  $("line").disabled = $("send-line").disabled = session.ended || question !== null;
  $("undo").disabled = session.inputSize === 0 && !working;
  if (question) {
    $("announce").textContent = plain(questionText(question));
    focusFirstAnswer();
  } else if (sent || answer) announce(answer, stepsBefore, count);
  if (session.ended && document.activeElement?.disabled !== false) $("undo").focus();
}

// The status line: what the program waits for, or that it has ended.
function sayState() {
  if (!session) return;
  $("status").textContent = question
    ? t("answerFirst")
    : session.ended
      ? endOfSession(session.endedWith)
      : waitingFor() === "element"
        ? t("waitsForElement")
        : t("waitsForChoice");
}

// What the program waits for, as the module tells it: a choice, or the
// element of choice 3.
function waitingFor() {
  return session.step(session.stepCount).waitsFor;
}

// The program's answer, in its own words, then what the steps did.
// A batch with no step still says what the program now waits for.
function announce(answer, stepsBefore, count, before = "") {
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

// Undo takes back the last step whole (choice 3 and its element are one),
// or a line that has not made a step yet, such as the choice that ended
// the session. During a paste it first stops the paste.
function undo() {
  if (working) {
    const { taken, lines } = queue.clear();
    working = false;
    delete document.body.dataset.busy;
    settle("");
    $("status").textContent = t("stopped", taken, lines);
    $("announce").textContent = t("stopped", taken, lines);
    return;
  }
  if (session.inputSize === 0) return;
  closeQuestion();
  replay(session.input(0, session.undoCut), null);
}

// A new session over the given bytes, then the step to show (the last
// when null). A last line without its line end goes into the line box.
async function replay(bytes, step) {
  const mine = await newSession();
  if (mine !== generation) return; // a newer session started meanwhile
  const { whole, rest } = splitLastLine(bytes);
  if (rest.length) $("line").value = shownText(rest);
  send(whole);
  following = step === null;
  await untilDone(mine);
  if (mine === generation && step !== null) show(Math.min(step, session.stepCount));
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

async function openFile(file) {
  if (file.size > LARGEST_INPUT) return refuse(file.size);
  const { whole, rest } = splitLastLine(new Uint8Array(await file.arrayBuffer()));
  send(whole);
  if (rest.length) $("line").value += shownText(rest);
  $("line").focus();
}

// Input past LARGEST_INPUT is refused at once, with what to do instead:
// the page keeps all the output, and a tab has only so much room.
function refuse(size) {
  render($("notice"), t("tooLarge", size, LARGEST_INPUT));
  $("notice").hidden = false;
  $("announce").textContent = plain(t("tooLarge", size, LARGEST_INPUT));
}

// The drawing -------------------------------------------------------------

function drawSlots(count) {
  const slots = $("slots");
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

// Shows step k: the drawing, the words, the console's line.
function show(k, { mark = true } = {}) {
  const count = session.stepCount;
  shown = Math.max(0, Math.min(k, count));
  following = shown === count;
  const step = session.step(shown);

  document.querySelectorAll("[data-slot]").forEach((slot, i) => {
    slot.textContent = step.slots[i];
    slot.dataset.inQueue = String(step.inQueue[i]);
    if (step.changedSlot === i) slot.dataset.changed = "true";
    else delete slot.dataset.changed;
    const here = [step.front === i ? "front" : "", step.rear === i ? "rear" : ""].filter(Boolean);
    const names = here.map((name) => t(`${name}Name`));
    const state = step.inQueue[i] ? "inQueue" : step.index === 0 ? "unwritten" : "stale";
    slot.closest(".cell").setAttribute("aria-label", t("slot", i, step.slots[i], state, names));
  });
  for (const [name, index, before] of [
    ["front", step.front, step.frontBefore],
    ["rear", step.rear, step.rearBefore],
  ]) {
    const marker = document.querySelector(`[data-marker="${name}"]`);
    marker.dataset.index = String(index);
    marker.style.setProperty("--at", String(index));
    if (step.index > 0 && index !== before) marker.dataset.moved = "true";
    else delete marker.dataset.moved;
  }

  $("explanation").textContent = explain(step);
  // Before any choice no slot was left behind: the legend says so.
  const legend = document.querySelector(".legend");
  const legendFor = `${language()} ${shown === 0}`;
  if (legend.dataset.shownFor !== legendFor) {
    legend.dataset.shownFor = legendFor;
    render(legend, t("legend", shown === 0));
  }
  $("verdict").hidden = shown !== verdictStep;
  codePanel.show(shown > 0 ? session.rounds(shown) : null, (name) =>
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
  setEnabled($("next"), shown < count);
  if (mark) consoleView.markOutput(shown > 0 ? step.output : null);
  else consoleView.markOutput(null);
  saveInAddress();
}

// A step button at its end says so, and keeps the focus: pressing it on
// does nothing, rather than the focus jumping to the button that goes the
// other way.
function setEnabled(button, enabled) {
  button.setAttribute("aria-disabled", String(!enabled));
}

// Steps by the learner's hand: shows the step and says it.
function stepTo(k) {
  show(k);
  const step = session.step(shown);
  $("announce").textContent = `${caption(step, session.stepCount)}. ${explain(step)}`;
}

// The address ------------------------------------------------------------

// The address holds the session, kept up to date a moment after each
// change. The input is encoded again only when it has changed; a step
// changes one field. While a link replays, and while a broken link's
// address is kept to be read, the address is left alone.
let saving;
let encoded = { session: null, size: -1, input: null }; // the input, as last encoded
let addressHeld = false; // a link replays, or a broken one is kept
let tooLongSaid = false; // that the session outgrew a link

function saveInAddress() {
  clearTimeout(saving);
  if (addressHeld) return;
  saving = setTimeout(async () => {
    if (!session || addressHeld) return;
    const fragment = await currentLink();
    if (addressHeld) return;
    // Too long for an address: say so, once, rather than keep a link
    // that would open a different session.
    if (fragment === null && !tooLongSaid) sayLink(t("linkTooLong", LONGEST_LINK));
    tooLongSaid = fragment === null;
    const wanted = fragment ?? settingsFragment(currentSettings());
    if (wanted === location.hash || wanted === lastFragment) return;
    lastFragment = wanted;
    try {
      history.replaceState(null, "", wanted || location.pathname + location.search);
    } catch {} // a frame whose address cannot change: Copy link still gives it
  }, 200);
}

// The fragment for the session as it stands, or null when it is longer
// than a link can be.
const currentSettings = () => ({ lang: language(), predict: predicting });

async function currentLink() {
  const mine = session;
  const size = session.inputSize;
  if (encoded.session !== mine || encoded.size !== size)
    encoded = { session: mine, size, input: await encodeInput(session.input()) };
  if (encoded.input === null) return null;
  return fragmentOf(encoded.input, shown, currentSettings());
}

async function openAddress() {
  if (!location.hash || location.hash === lastFragment) return false;
  const settings = settingsOf(location.hash);
  if (settings.lang && settings.lang !== language()) useLanguage(settings.lang);
  if (settings.predict !== predicting) setPredicting(settings.predict);
  const saved = await decodeSession(location.hash);
  if (saved.settings) return false;
  lastFragment = location.hash;
  if (saved.broken) {
    // Kept, so that it can be read or mended; the session is a fresh one.
    addressHeld = true;
    await newSession();
    render($("notice"), t(saved.broken === "notOurs" ? "linkNotOurs" : "linkCutShort"));
    $("notice").hidden = false;
    return true;
  }
  if (saved.input.length > LARGEST_INPUT) {
    await newSession();
    refuse(saved.input.length);
    return true;
  }
  addressHeld = true;
  const opened = location.hash;
  await replay(saved.input, saved.step);
  // The replayed session is the link's: the address stays the link.
  if (location.hash === opened) {
    addressHeld = false;
    encoded = { session: null, size: -1, input: null };
  }
  return true;
}

// Copy link: the session's address wherever the page runs. In a frame or
// from a file the address bar is not the page's own, so the link is the
// fragment, to put after the address of any copy of the page.
async function copyLink() {
  const fragment = await currentLink();
  if (fragment === null) return sayLink(t("linkTooLong", LONGEST_LINK));
  const framed = window.top !== window || location.protocol === "file:";
  const link = framed ? fragment : `${location.href.replace(/#.*$/, "")}${fragment}`;
  const copied = await copyText(link);
  const what = framed ? t("linkCopiedFragment", link.length) : t("linkCopied", link.length);
  sayLink(copied ? what : t("linkSelect"));
  if (!copied) {
    $("link-text").hidden = false;
    $("link-text").value = link;
    $("link-text").select();
  }
}

function sayLink(words) {
  render($("link-status"), words);
  $("announce").textContent = plain(words);
}

// Output for keeping --------------------------------------------------------

function saveAs(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
  // A frame may block downloads without a word: say what to do then.
  if (window.top !== window) render($("copy-status"), t("downloadBlocked"));
}

const outputText = () => $("output").textContent;
const outputBytes = () => Uint8Array.from(outputText(), (c) => c.charCodeAt(0));

// The clipboard API needs a secure context (https, or this machine); a
// plain-http server gets the older copy command, or the text selected.
async function copyOutput() {
  const text = outputText();
  const said = (words) => {
    render($("copy-status"), words);
    $("announce").textContent = plain(words);
  };
  if (await copyText(text)) return said(t("copied", text.length));
  $("raw").open = true;
  getSelection().selectAllChildren($("output"));
  said(t("copySelected"));
}

// Copies text: through the clipboard API where the page may (a secure
// context, a frame allowed to), else the older copy command. Resolves to
// whether either did.
async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {}
  const scratch = document.createElement("textarea");
  scratch.value = text;
  scratch.setAttribute("readonly", "");
  scratch.style.position = "fixed";
  scratch.style.opacity = "0";
  document.body.append(scratch);
  scratch.select();
  let copied = false;
  try {
    copied = document.execCommand("copy");
  } catch {}
  scratch.remove();
  return copied;
}

// Wiring -------------------------------------------------------------------

function buildMenu() {
  const menu = $("menu");
  for (const entry of MENU) {
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.choice = String(entry.choice);
    if (entry.choice === INSERT) {
      const value = document.createElement("input");
      value.id = "insert-value";
      value.type = "text";
      value.inputMode = "numeric";
      value.value = "7";
      value.size = 6;
      const group = document.createElement("span");
      group.className = "insert";
      group.append(button, value);
      menu.append(group);
      button.addEventListener("click", () => {
        const number = value.value.trim() || "0";
        // At "Read input:" the program already has its choice 3; which it
        // is waits until the lines before these have gone in.
        send(() => typed(waitingFor() === "element" ? number : `${INSERT}\n${number}`), {
          ask: true,
        });
      });
    } else {
      menu.append(button);
      button.addEventListener("click", () => send(typed(String(entry.choice)), { ask: true }));
    }
  }
}

// Every word of the page in its language, and the step in view again.
function applyWords() {
  document.documentElement.lang = language();
  document.title = t("title");
  for (const element of document.querySelectorAll("[data-words]"))
    render(element, t(element.dataset.words));
  for (const element of document.querySelectorAll("[data-words-label]"))
    element.setAttribute("aria-label", plain(t(element.dataset.wordsLabel)));
  for (const element of document.querySelectorAll("[data-words-title]"))
    element.title = plain(t(element.dataset.wordsTitle));
  for (const button of $("menu").querySelectorAll("button")) {
    const entry = MENU[Number(button.dataset.choice)];
    button.textContent = `${entry.choice} ${entry.name}`;
    button.title = entry.does;
  }
  $("insert-value").setAttribute("aria-label", t("numberToInsert"));
  const slots = $("slots");
  if (slots.dataset.count) slots.setAttribute("aria-label", t("slots", slots.dataset.count));
  for (const marker of slots.querySelectorAll("[data-marker]"))
    marker.textContent = t("marker")[marker.dataset.name];

  const rows = $("menu-table").tBodies[0];
  rows.replaceChildren();
  for (const entry of [...MENU, { choice: t("otherChoice"), does: t("endsSession") }]) {
    const row = rows.insertRow();
    row.insertCell().textContent = String(entry.choice);
    row.insertCell().textContent = entry.does;
  }
  const words = $("glossary").tBodies[0];
  words.replaceChildren();
  $("glossary").querySelector("[data-meaning]").hidden = meaningOf(0) === null;
  GLOSSARY.forEach(([word, greek], i) => {
    const row = words.insertRow();
    const term = document.createElement("code");
    term.lang = "el-Latn";
    term.textContent = word;
    row.insertCell().append(term);
    const script = row.insertCell();
    script.lang = "el";
    script.textContent = greek;
    if (meaningOf(i) !== null) row.insertCell().textContent = meaningOf(i);
  });
  if (session) {
    show(shown, { mark: false });
    sayState();
    if (question) render($("question-text"), questionText(question));
    updateScore();
  }
}

function useLanguage(lang) {
  setLanguage(lang);
  applyWords();
}

// Predicting ------------------------------------------------------------------

function openQuestion(asked) {
  question = asked;
  render($("question-text"), questionText(asked));
  $("answers").replaceChildren(
    ...ANSWERS[asked.kind].map((answer) => {
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.answer = answer;
      button.textContent = t("answer")[answer];
      return button;
    }),
  );
  $("answers").setAttribute("aria-label", plain(questionText(asked)));
  $("question").hidden = false;
  for (const slot of document.querySelectorAll("[data-slot]")) {
    if (!takesSlots(asked)) continue;
    slot.tabIndex = 0;
    slot.setAttribute("role", "button");
    // Named by its index, and by the value it shows, as it reads.
    slot.setAttribute("aria-label", `${t("slotAnswer", slot.dataset.slot)}: ${slot.textContent}`);
  }
  $("slots").dataset.asking = String(takesSlots(asked));
}

function focusFirstAnswer() {
  const first = takesSlots(question)
    ? document.querySelector('[data-slot="0"]')
    : $("answers").querySelector("button");
  first?.focus();
}

// Ends the open question, answered or not.
function closeQuestion() {
  if (!question) return;
  question = null;
  $("question").hidden = true;
  $("answers").replaceChildren();
  delete $("slots").dataset.asking;
  for (const slot of document.querySelectorAll("[data-slot]")) {
    slot.removeAttribute("tabindex");
    slot.removeAttribute("role");
    slot.removeAttribute("aria-label");
  }
  flushHeld();
}

function answerQuestion(answer) {
  if (!question) return;
  const asked = question;
  const right = answer === asked.right;
  score.asked++;
  if (right) score.right++;
  closeQuestion();
  following = true;
  verdictStep = asked.step;
  const verdict = $("verdict");
  verdict.dataset.verdict = right ? "right" : "wrong";
  verdict.textContent = right
    ? t("right")
    : t("wrong", answerWords(answer), answerWords(asked.right));
  updateScore();
  settle("");
  announce(asked.answer, asked.step - 1, asked.step, verdict.textContent);
  $("line").focus();
}

function updateScore() {
  $("score").hidden = score.asked === 0 && !predicting;
  $("score").textContent = t("score", score.right, score.asked);
}

function setPredicting(on) {
  predicting = on;
  $("predict").setAttribute("aria-pressed", String(on));
  if (!on && question) {
    closeQuestion();
    settle("");
  }
  updateScore();
}

function wire() {
  // No form: a page embedded without allow-forms may not submit one.
  const sendLine = () => {
    if ($("line").disabled) return;
    const line = $("line").value;
    $("line").value = "";
    send(typed(line), { ask: true });
  };
  $("line").addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.isComposing) return;
    event.preventDefault();
    sendLine();
  });
  $("send-line").addEventListener("click", sendLine);
  // Several lines pasted at once are sent one by one; a last part without a
  // line end stays in the box.
  $("line").addEventListener("paste", (event) => {
    const pasted = event.clipboardData?.getData("text") ?? "";
    if (!/[\r\n]/.test(pasted)) return;
    event.preventDefault();
    const box = $("line");
    const text =
      box.value.slice(0, box.selectionStart) + pasted + box.value.slice(box.selectionEnd);
    const end = Math.max(text.lastIndexOf("\n"), text.lastIndexOf("\r"));
    const lines = encoder.encode(text.slice(0, end + 1).replace(/\r\n?/g, "\n"));
    if (lines.length > LARGEST_INPUT) return refuse(lines.length);
    box.value = text.slice(end + 1);
    send(lines);
  });
  $("copy-link").addEventListener("click", copyLink);
  $("new-session").addEventListener("click", async () => {
    await newSession();
    $("line").focus();
  });
  $("undo").addEventListener("click", undo);
  $("previous").addEventListener("click", () => stepTo(shown - 1));
  $("next").addEventListener("click", () => stepTo(shown + 1));
  $("step").addEventListener("input", () => stepTo(Number($("step").value)));
  $("step-number").addEventListener("change", () => {
    const k = Number($("step-number").value);
    if (Number.isInteger(k)) stepTo(k);
    $("step-number").value = String(shown);
  });
  // The arrow keys step from either button as well as on the slider.
  for (const id of ["previous", "next"])
    $(id).addEventListener("keydown", (event) => {
      if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
        event.preventDefault();
        stepTo(shown + (event.key === "ArrowLeft" ? -1 : 1));
      }
    });
  $("predict").addEventListener("click", () => {
    setPredicting(!predicting);
    saveInAddress();
  });
  document.querySelector('[data-action="language"]').addEventListener("click", () => {
    useLanguage(language() === "el" ? "en" : "el");
    saveInAddress();
  });
  $("answers").addEventListener("click", (event) => {
    const button = event.target.closest("[data-answer]");
    if (button) answerQuestion(button.dataset.answer);
  });
  const slotAnswer = (event) => {
    const slot = event.target.closest("[data-slot]");
    if (slot && question && takesSlots(question)) answerQuestion(slot.dataset.slot);
  };
  $("slots").addEventListener("click", slotAnswer);
  $("slots").addEventListener("keydown", (event) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    if (!event.target.matches("[data-slot]") || !question) return;
    event.preventDefault();
    slotAnswer(event);
  });
  $("ring-view").addEventListener("click", () => {
    const ring = $("slots").dataset.view !== "ring";
    $("slots").dataset.view = ring ? "ring" : "row";
    $("ring-view").setAttribute("aria-pressed", String(ring));
  });
  $("open-file").addEventListener("change", () => {
    const [file] = $("open-file").files;
    if (file) openFile(file);
    $("open-file").value = "";
  });
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    const file = event.dataTransfer?.files?.[0];
    if (!file) return;
    event.preventDefault();
    openFile(file);
  });
  $("save-output").addEventListener("click", () => saveAs("testqueue-output.txt", outputBytes()));
  $("save-input").addEventListener("click", () => saveAs("testqueue-input.txt", session.input()));
  $("copy-output").addEventListener("click", copyOutput);
  window.addEventListener("hashchange", openAddress);
}

// The single-file page carries the module inside, in base64.
async function moduleBytes() {
  const inside = document.getElementById("testqueue-wasm");
  if (inside) return Uint8Array.from(atob(inside.textContent.trim()), (c) => c.charCodeAt(0));
  const response = await fetch("testqueue.wasm");
  if (!response.ok) throw new Error(`testqueue.wasm: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

async function start() {
  // The workspace fills the screen below the header, whatever its height.
  new ResizeObserver(([entry]) => {
    const height = entry.target.getBoundingClientRect().height;
    document.documentElement.style.setProperty("--header", `${Math.ceil(height)}px`);
  }).observe(document.querySelector("header"));
  consoleView = new ConsoleView($("console"));
  codePanel = new CodePanel($("code"));
  setLanguage(document.documentElement.lang);
  // On a narrow screen the code waits, folded, until it is asked for.
  $("code").open = matchMedia("(min-width: 56rem)").matches;
  buildMenu();
  applyWords();
  wire();
  try {
    program = await loadTestQueue(await moduleBytes());
    const probe = await program.startSession();
    drawSlots(probe.slotCount);
    applyWords();
  } catch (error) {
    $("status").textContent = t("loadFailed");
    render($("notice"), t("loadFailedNotice", error.message));
    $("notice").hidden = false;
    document.body.dataset.dead = "true";
    return;
  }
  const settings = settingsOf(location.hash);
  if (settings.lang) useLanguage(settings.lang);
  setPredicting(settings.predict);
  for (const id of ["line", "send-line", "new-session", "open-file"]) $(id).disabled = false;
  if (!(await openAddress())) await newSession();
  document.body.dataset.ready = "true";
  $("line").focus();
}

start();
