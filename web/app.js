// The page: a console that reads like the terminal, the menu as buttons,
// the array drawn and each step explained, stepping back and forth, undo,
// sessions shared by address or opened from a file. The program runs in
// the module (testqueue.js); nothing here knows how the queue or the menu
// work: the module tells what each step did, explain.js says it.

import { bytesToText, loadTestQueue } from "./testqueue.js";
import { CodePanel } from "./code-panel.js";
import { ConsoleView } from "./console-view.js";
import { caption, endOfSession, explain } from "./explain.js";
import { GLOSSARY, INSERT, MENU } from "./menu.js";
import { decodeSession, encodeSession } from "./share.js";

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();

const SLICE = 2048; // bytes handed over at once: a long line goes in slices
const BUDGET_MS = 12; // work between two frames, so the page keeps answering

let program; // the compiled module
let session; // the session running in it
let consoleView;
let codePanel;
let waiting = []; // lines not yet handed over: { bytes, shown }
let shown = 0; // the step in view
let following = true; // the view moves on with each new step
let working = false;
let generation = 0; // a new session leaves the old one's work undone
let linesSent = []; // every line handed over, with its line end, for undo
let lastFragment = "";

// Sessions ---------------------------------------------------------------

// Starts a session and returns its generation. A session started while
// this one was being made wins: this one is then dropped unseen.
async function newSession() {
  const mine = ++generation;
  waiting = [];
  linesSent = [];
  working = false;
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

function send(lines) {
  if (session.ended) return;
  waiting.push(...lines);
  pump();
}

const typedLine = (text) => ({ bytes: encoder.encode(text + "\n"), shown: text + "\n" });

// Hands the waiting lines over, a slice at a time, and yields to the page
// whenever it has worked for a frame's time.
async function pump() {
  if (working) return;
  working = true;
  document.body.dataset.busy = "true";
  const mine = generation;
  const total = waiting.length;
  const stepsBefore = session.stepCount;
  let answer = "";
  let yielded = performance.now();
  while (waiting.length && !session.ended) {
    const line = waiting.shift();
    consoleView.appendTyped(line.shown);
    linesSent.push(line.bytes);
    for (let at = 0; at < line.bytes.length && !session.ended; at += SLICE) {
      const output = session.send(line.bytes.subarray(at, at + SLICE));
      printOutput(output);
      if (answer.length < 400) answer += output;
      if (performance.now() - yielded > BUDGET_MS) {
        $("status").textContent =
          `Working through the lines: ${total - waiting.length} of ${total}…`;
        await nextFrame();
        if (mine !== generation) return;
        yielded = performance.now();
      }
    }
  }
  waiting = [];
  working = false;
  settle(answer, stepsBefore);
  delete document.body.dataset.busy;
}

const nextFrame = () => new Promise((resolve) => setTimeout(resolve, 0));

function printOutput(text) {
  if (!text) return;
  const node = document.createTextNode(text);
  $("output").append(node);
  consoleView.appendOutput(text, node);
}

// After a batch of lines: the latest step in view (and in the address),
// the session's state, and one announcement.
function settle(answer, stepsBefore = 0) {
  const count = session.stepCount;
  show(following ? count : shown, { mark: false }); // which also saves the address
  const prompt = waitingFor();
  $("status").textContent = session.ended
    ? endOfSession(session.endedWith)
    : prompt === "element"
      ? "The program waits for the number to insert: type it, or use insert."
      : "The program waits for a choice: type it, or use a menu button.";
  for (const button of $("menu").querySelectorAll("button"))
    button.disabled =
      session.ended || (prompt === "element" && button.dataset.choice !== String(INSERT));
  $("line").disabled = $("send-line").disabled = session.ended;
  $("undo").disabled = linesSent.length === 0;
  if (answer) announce(answer, stepsBefore, count);
  if (session.ended && document.activeElement?.disabled !== false) $("undo").focus();
}

// What the program waits for, as the module tells it: a choice, or the
// element of choice 3.
function waitingFor() {
  return session.step(session.stepCount).waitsFor;
}

function announce(answer, stepsBefore, count) {
  const words = [answer.replace(/\s+/g, " ").trim()];
  const first = Math.max(stepsBefore + 1, count - 2);
  if (count - stepsBefore > 3) words.push(`${count - stepsBefore} steps.`);
  for (let k = first; k <= count; k++) words.push(explain(session.step(k)));
  if (session.ended) words.push(endOfSession(session.endedWith));
  $("announce").textContent = words.join(" ");
}

function undo() {
  if (linesSent.length === 0) return;
  const keep = linesSent.slice(0, -1);
  replay(keep, null);
}

// A new session over the given lines, then the step to show (the last
// when null).
async function replay(lines, step) {
  const mine = await newSession();
  if (mine !== generation) return; // a newer session started meanwhile
  following = step === null;
  waiting.push(...lines.map((bytes) => ({ bytes, shown: bytesToText(bytes) })));
  await pump();
  if (mine === generation && step !== null) show(Math.min(step, session.stepCount));
}

// Lines of bytes, each with its line end; a last part without one is
// returned apart.
function splitLines(bytes) {
  const lines = [];
  let start = 0;
  for (let i = 0; i < bytes.length; i++) {
    if (bytes[i] === 0x0a) {
      lines.push(bytes.slice(start, i + 1));
      start = i + 1;
    }
  }
  return { lines, rest: bytes.slice(start) };
}

async function openFile(file) {
  const { lines, rest } = splitLines(new Uint8Array(await file.arrayBuffer()));
  send(lines.map((bytes) => ({ bytes, shown: bytesToText(bytes) })));
  if (rest.length) $("line").value += bytesToText(rest);
  $("line").focus();
}

// The drawing -------------------------------------------------------------

function drawSlots(count) {
  const slots = $("slots");
  slots.style.setProperty("--n", String(count)); // the module's QSIZE
  slots.setAttribute("aria-label", `The ${count} slots`);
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
    marker.textContent = `▲ ${name}`;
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
    slot
      .closest(".cell")
      .setAttribute(
        "aria-label",
        `slot ${i}: ${step.slots[i]}, ${step.inQueue[i] ? "in the queue" : "stale"}` +
          (here.length ? `; ${here.join(" and ")} here` : ""),
      );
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
  codePanel.show(shown > 0 ? session.rounds(shown) : null, (name) =>
    name ? `The queue's lines ran in ${name}.` : "No line of the queue ran in this step.",
  );
  $("step-caption").textContent = caption(step, count);
  const range = $("step");
  range.max = String(count);
  range.value = String(shown);
  range.setAttribute("aria-valuetext", caption(step, count));
  setEnabled($("previous"), shown > 0, $("next"));
  setEnabled($("next"), shown < count, $("previous"));
  if (mark) consoleView.markOutput(shown > 0 ? step.output : null);
  else consoleView.markOutput(null);
  saveInAddress();
}

// A button that goes disabled while it has the focus hands it on, so the
// focus stays on a control that works.
function setEnabled(button, enabled, other) {
  const hadFocus = document.activeElement === button;
  button.disabled = !enabled;
  if (hadFocus && !enabled) (other.disabled ? $("step") : other).focus();
}

// The address ------------------------------------------------------------

let saving;
function saveInAddress() {
  clearTimeout(saving);
  saving = setTimeout(async () => {
    if (!session) return;
    const fragment = await encodeSession(session.input(), shown);
    if (fragment !== location.hash) {
      lastFragment = fragment;
      history.replaceState(null, "", fragment);
    }
  }, 200);
}

async function openAddress() {
  if (!location.hash || location.hash === lastFragment) return false;
  const saved = await decodeSession(location.hash);
  if (!saved) return false;
  lastFragment = location.hash;
  await replay(splitLines(saved.input).lines, saved.step);
  return true;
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
}

const outputText = () => $("output").textContent;
const outputBytes = () => Uint8Array.from(outputText(), (c) => c.charCodeAt(0));

// The clipboard API needs a secure context (https, or this machine); a
// plain-http server gets the older copy command, or the text selected.
async function copyOutput() {
  const text = outputText();
  const said = (words) => {
    $("copy-status").textContent = words;
    $("announce").textContent = words;
  };
  try {
    await navigator.clipboard.writeText(text);
    return said(`Copied the output: ${text.length} bytes.`);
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
  if (copied) return said(`Copied the output: ${text.length} bytes.`);
  $("raw").open = true;
  getSelection().selectAllChildren($("output"));
  said(
    "This browser would not copy here: the output is selected, so press Ctrl+C (⌘C on a Mac), or save it as a file.",
  );
}

// Wiring -------------------------------------------------------------------

function buildMenu() {
  const menu = $("menu");
  for (const entry of MENU) {
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.choice = String(entry.choice);
    button.textContent = `${entry.choice} ${entry.name}`;
    button.title = entry.does;
    if (entry.choice === INSERT) {
      const value = document.createElement("input");
      value.id = "insert-value";
      value.type = "text";
      value.inputMode = "numeric";
      value.value = "7";
      value.size = 6;
      value.setAttribute("aria-label", "The number to insert");
      const group = document.createElement("span");
      group.className = "insert";
      group.append(button, value);
      menu.append(group);
      button.addEventListener("click", () => {
        const number = value.value.trim() || "0";
        // At "Read input:" the program already has its choice 3.
        send(
          waitingFor() === "element"
            ? [typedLine(number)]
            : [typedLine(String(INSERT)), typedLine(number)],
        );
      });
    } else {
      menu.append(button);
      button.addEventListener("click", () => send([typedLine(String(entry.choice))]));
    }
  }
  const rows = $("menu-table").tBodies[0];
  for (const entry of [...MENU, { choice: "other", does: "end the session" }]) {
    const row = rows.insertRow();
    row.insertCell().textContent = String(entry.choice);
    row.insertCell().textContent = entry.does;
  }
  $("glossary").replaceChildren(
    ...GLOSSARY.flatMap(([word, meaning], i) => {
      const term = document.createElement("i");
      term.lang = "el-Latn";
      term.textContent = word;
      return [term, ` ${meaning}${i < GLOSSARY.length - 1 ? ", " : "."}`];
    }),
  );
}

function wire() {
  $("send").addEventListener("submit", (event) => {
    event.preventDefault();
    const line = $("line").value;
    $("line").value = "";
    send([typedLine(line)]);
  });
  // Several lines pasted at once are sent one by one; a last part without a
  // line end stays in the box.
  $("line").addEventListener("paste", (event) => {
    const pasted = event.clipboardData?.getData("text") ?? "";
    if (!/[\r\n]/.test(pasted)) return;
    event.preventDefault();
    const box = $("line");
    const text =
      box.value.slice(0, box.selectionStart) + pasted + box.value.slice(box.selectionEnd);
    const lines = text.split(/\r?\n|\r/);
    box.value = lines.pop();
    send(lines.map(typedLine));
  });
  $("new-session").addEventListener("click", async () => {
    await newSession();
    $("line").focus();
  });
  $("undo").addEventListener("click", undo);
  $("previous").addEventListener("click", () => show(shown - 1));
  $("next").addEventListener("click", () => show(shown + 1));
  $("step").addEventListener("input", () => show(Number($("step").value)));
  // The arrow keys step from either button as well as on the slider.
  for (const id of ["previous", "next"])
    $(id).addEventListener("keydown", (event) => {
      if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
        event.preventDefault();
        show(shown + (event.key === "ArrowLeft" ? -1 : 1));
      }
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
  consoleView = new ConsoleView($("console"));
  codePanel = new CodePanel($("code"));
  // On a narrow screen the code waits, folded, until it is asked for.
  $("code").open = matchMedia("(min-width: 56rem)").matches;
  buildMenu();
  wire();
  try {
    program = await loadTestQueue(await moduleBytes());
    const probe = await program.startSession();
    drawSlots(probe.slotCount);
  } catch (error) {
    $("status").textContent = "The program could not be loaded.";
    $("notice").textContent =
      `The program could not be loaded (${error.message}). Put this page's folder on a web ` +
      "server, any static one will do, or open the page in one file, TestQueue.html (in a " +
      "release, TestQueue-VERSION.html).";
    $("notice").hidden = false;
    return;
  }
  for (const id of ["line", "send-line", "new-session", "open-file"]) $(id).disabled = false;
  if (!(await openAddress())) await newSession();
  document.body.dataset.ready = "true";
  $("line").focus();
}

start();
