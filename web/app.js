// The page: a console that reads like the terminal, the raw output, and the
// array drawn after each choice. Every line typed runs the program anew over
// all the lines so far (testqueue.js); nothing here knows how the queue or
// the menu work.

import { loadTestQueue, START, SLOT_COUNT } from "./testqueue.js";

const CHOICE_NAMES = {
  0: "create",
  1: "is it empty?",
  2: "is it full?",
  3: "insert",
  4: "remove",
  5: "print in order",
  6: "print the array",
};

const $ = (id) => document.getElementById(id);

let program;
let session; // { input, output, steps, ended, shown }

function newSession() {
  session = { input: "", output: "", steps: [], ended: false, shown: 0 };
  $("console").textContent = "";
  apply(program.run(""));
  $("new-session").hidden = true;
  $("line").disabled = false;
  $("send-line").disabled = false;
  $("line").value = "";
  $("line").focus();
}

// Shows what a run gave: the new output in the console, the raw output,
// the steps and the session's state.
function apply(result) {
  const pane = $("console");
  if (!result.output.startsWith(session.output)) pane.textContent = result.output;
  else pane.append(document.createTextNode(result.output.slice(session.output.length)));
  pane.scrollTop = pane.scrollHeight;
  session.output = result.output;
  session.steps = result.steps;
  session.ended = result.ended;
  $("output").textContent = result.output;
  show(session.steps.length);

  if (session.ended) {
    $("status").textContent = "The session has ended: a choice outside 0 to 6 ends it.";
    $("new-session").hidden = false;
    $("line").disabled = true;
    $("send-line").disabled = true;
    $("new-session").focus();
  } else {
    $("status").textContent = "The program waits for your line.";
  }
}

function send(line) {
  if (session.ended) return;
  const typed = document.createElement("span");
  typed.className = "typed";
  typed.textContent = line + "\n";
  $("console").append(typed);
  session.input += line + "\n";
  apply(program.run(session.input));
}

// Step 0 is the queue before any choice; step k the queue after choice k.
function show(step) {
  session.shown = step;
  const state = step === 0 ? START : session.steps[step - 1];
  const total = session.steps.length;
  $("step-caption").textContent =
    step === 0
      ? `Before any choice (step 0 of ${total}): the queue is empty, every slot 0.`
      : `After choice ${state.choice}, ${CHOICE_NAMES[state.choice]} (step ${step} of ${total}).`;

  for (let i = 0; i < SLOT_COUNT; i++) {
    const slot = document.querySelector(`[data-slot="${i}"]`);
    slot.textContent = String(state.slots[i]);
    slot.dataset.inQueue = String(state.inQueue[i]);
    slot
      .closest(".cell")
      .setAttribute(
        "aria-label",
        `slot ${i}: ${state.slots[i]}, ${state.inQueue[i] ? "in the queue" : "stale"}`,
      );
  }
  for (const name of ["front", "rear"]) {
    const marker = document.querySelector(`[data-marker="${name}"]`);
    const index = name === "front" ? state.front : state.rear;
    marker.dataset.index = String(index);
    document.querySelector(`[data-markers-of="${index}"]`).append(marker);
  }
  $("queue-words").textContent = describe(state);
  $("queue-words").dataset.state = state.empty ? "empty" : state.full ? "full" : "partial";
  $("previous").disabled = step === 0;
  $("next").disabled = step === total;
}

function describe(state) {
  if (state.empty) return "Empty: the queue holds no element (front and rear are the same slot).";
  const which = `${state.count} element${state.count === 1 ? "" : "s"}, oldest first: ${state.elements.join(", ")}.`;
  return state.full
    ? `Full: ${which} One slot always stays free.`
    : `${which} Neither empty nor full.`;
}

function drawSlots() {
  const slots = $("slots");
  for (let i = 0; i < SLOT_COUNT; i++) {
    const cell = document.createElement("div");
    cell.className = "cell";
    cell.setAttribute("role", "listitem");
    const index = document.createElement("span");
    index.className = "index";
    index.textContent = `[${i}]`;
    const slot = document.createElement("div");
    slot.className = "slot";
    slot.dataset.slot = String(i);
    const markers = document.createElement("div");
    markers.className = "markers";
    markers.dataset.markersOf = String(i);
    cell.append(index, slot, markers);
    slots.append(cell);
  }
  for (const name of ["front", "rear"]) {
    const marker = document.createElement("span");
    marker.className = `marker ${name}`;
    marker.dataset.marker = name;
    marker.textContent = `▲ ${name}`;
    slots.querySelector(".markers").append(marker);
  }
}

function saveAs(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

const outputBytes = () => Uint8Array.from(session.output, (c) => c.charCodeAt(0));

function wire() {
  $("send").addEventListener("submit", (event) => {
    event.preventDefault();
    const line = $("line").value;
    $("line").value = "";
    send(line);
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
    for (const line of lines) send(line);
  });
  $("new-session").addEventListener("click", newSession);
  $("previous").addEventListener("click", () => show(session.shown - 1));
  $("next").addEventListener("click", () => show(session.shown + 1));
  $("save-output").addEventListener("click", () => saveAs("testqueue-output.txt", outputBytes()));
  $("save-input").addEventListener("click", () =>
    saveAs("testqueue-input.txt", new TextEncoder().encode(session.input)),
  );
  $("copy-output").addEventListener("click", () => navigator.clipboard?.writeText(session.output));
}

async function start() {
  drawSlots();
  wire();
  try {
    const response = await fetch("testqueue.wasm");
    if (!response.ok) throw new Error(`testqueue.wasm: ${response.status}`);
    program = await loadTestQueue(await response.arrayBuffer());
  } catch (error) {
    $("status").textContent = `The program could not be loaded (${error.message}).`;
    return;
  }
  newSession();
  document.body.dataset.ready = "true";
}

start();
