// The page, wired: the program runs in the module (testqueue.js), and
// each concern of the page has a module of its own that owns its state:
// the session and its input (page-session.js), the view of a step
// (step-view.js), what the page says of the session (status.js), the
// address and its replay (address.js), predict mode (predict-mode.js) and
// output for keeping (keeping.js). Nothing here knows how the queue or the
// menu work: the module tells what each step did, explain.js says it. This
// file wires the menu, writes the words, hands each module the hooks it
// tells, and binds the controls. (The layout's first needs, before any
// module has loaded, are index.html's own.)

import {
  copyLink,
  initAddress,
  openAddress,
  openAddressOnceAnswered,
  openWaitingLink,
  saveInAddress,
} from "./address.js";
import { CodePanel } from "./code-panel.js";
import { ConsoleView } from "./console-view.js";
import { EXAMPLES } from "./examples.js";
import { watchPrinting } from "./handout.js";
import { copyOutput, outputBytes, saveAs } from "./keeping.js";
import { GLOSSARY, INSERT, MENU, meaningOf } from "./menu.js";
import { $ } from "./page-dom.js";
import {
  LARGEST_INPUT,
  currentSession,
  exerciseGoesOn,
  exerciseStep,
  flushHeld,
  initPageSession,
  newSession,
  openFile,
  replay,
  refuse,
  send,
  startAfresh,
  typed,
  undo,
} from "./page-session.js";
import {
  answerBySlot,
  answerQuestion,
  initPredictMode,
  isPredicting,
  resetScore,
  rewordQuestion,
  setPredicting,
  showVerdictFor,
} from "./predict-mode.js";
import { pause, togglePlay } from "./play.js";
import { settingsOf } from "./share.js";
import { announce, sayState, settle, waitingFor } from "./status.js";
import { drawSlots, follow, initStepView, show, shownStep, stepTo } from "./step-view.js";
import { loadTestQueue } from "./testqueue.js";
import { language, plain, render, setLanguage, t } from "./words.js";

const encoder = new TextEncoder();

// The menu's buttons stand in the page (index.html), one for each choice
// of MENU: each sends its choice, and insert the number beside it.
function wireMenu() {
  const value = $("insert-value");
  for (const button of $("menu").querySelectorAll("[data-choice]")) {
    const choice = Number(button.dataset.choice);
    if (choice !== INSERT) {
      button.addEventListener("click", () => send(typed(String(choice)), { ask: true }));
      continue;
    }
    button.addEventListener("click", () => {
      const number = value.value.trim() || "0";
      // One element, as the program reads it: the button never sends a
      // text that would make several steps of its own.
      if (!/^[+-]?[0-9]+$/.test(number)) {
        value.setAttribute("aria-invalid", "true");
        $("announce").textContent = $("status").textContent = t("insertNotANumber", number);
        value.focus();
        return;
      }
      value.removeAttribute("aria-invalid");
      // At "Read input:" the program already has its choice 3; which it
      // is waits until the lines before these have gone in.
      send(() => typed(waitingFor() === "element" ? number : `${INSERT}\n${number}`), {
        ask: true,
      });
    });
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
  if (currentSession()) {
    show(shownStep(), { mark: false });
    sayState();
    rewordQuestion();
  }
}

// The language chosen is remembered for the next visit, where the page may
// keep anything (a frame or a file may not).
// index.html reads the key and the address's lang=, before this module
// loads, to keep a page in another language unseen until its words.
const LANGUAGE_KEY = "testqueue-language";

function useLanguage(lang, { remember = false } = {}) {
  setLanguage(lang);
  applyWords();
  if (!remember) return;
  try {
    localStorage.setItem(LANGUAGE_KEY, lang);
  } catch {}
}

function rememberedLanguage() {
  try {
    return localStorage.getItem(LANGUAGE_KEY);
  } catch {
    return null;
  }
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
  // A link that waited for a question's answer opens in place of what
  // drops the question unanswered.
  const linkFirst = (action) => async () => {
    if (!(await openWaitingLink())) action();
  };
  $("new-session").addEventListener(
    "click",
    linkFirst(async () => {
      await startAfresh();
      $("line").focus();
    }),
  );
  $("undo").addEventListener("click", linkFirst(undo));
  $("play").addEventListener("click", togglePlay);
  for (const button of document.querySelectorAll("[data-example]"))
    button.addEventListener("click", () => {
      pause();
      replay(encoder.encode(EXAMPLES[button.dataset.example]), 0, { asExercise: true });
    });
  $("previous").addEventListener("click", () => stepTo(shownStep() - 1));
  $("next").addEventListener("click", () => stepTo(shownStep() + 1));
  $("step").addEventListener("input", () => stepTo(Number($("step").value)));
  $("step-number").addEventListener("change", () => {
    const k = Number($("step-number").value);
    if (Number.isInteger(k)) stepTo(k);
    $("step-number").value = String(shownStep());
  });
  // The arrow keys step from either button as well as on the slider.
  for (const id of ["previous", "next"])
    $(id).addEventListener("keydown", (event) => {
      if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
        event.preventDefault();
        stepTo(shownStep() + (event.key === "ArrowLeft" ? -1 : 1));
      }
    });
  $("reset-score").addEventListener("click", () => {
    resetScore();
    $("predict").focus();
  });
  $("predict").addEventListener(
    "click",
    linkFirst(() => {
      setPredicting(!isPredicting());
      saveInAddress();
    }),
  );
  document.querySelector('[data-action="language"]').addEventListener("click", () => {
    useLanguage(language() === "el" ? "en" : "el", { remember: true });
    saveInAddress();
  });
  $("answers").addEventListener("click", (event) => {
    const button = event.target.closest("[data-answer]");
    if (button) answerQuestion(button.dataset.answer);
  });
  const slotAnswer = (event) => {
    const slot = event.target.closest("[data-slot]");
    if (slot) answerBySlot(slot.dataset.slot);
  };
  // The drawing's slots answer a pointer; the keyboard has their buttons.
  $("slots").addEventListener("click", slotAnswer);
  $("ring-view").addEventListener("click", () => {
    const ring = $("slots").dataset.view !== "ring";
    $("slots").dataset.view = ring ? "ring" : "row";
    $("ring-view").setAttribute("aria-pressed", String(ring));
    // The ring is taller than the row: it is brought into view, not left
    // above a strip of the screen that shows only the buttons.
    $("slots").scrollIntoView({ block: "nearest" });
  });
  $("open-file").addEventListener("change", () => {
    const [file] = $("open-file").files;
    if (file) openFile(file);
    $("open-file").value = "";
  });
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    const file = event.dataTransfer?.files?.[0];
    if (!file || $("open-file").disabled) return;
    event.preventDefault();
    openFile(file);
  });
  $("save-output").addEventListener("click", () => saveAs("testqueue-output.txt", outputBytes()));
  $("save-input").addEventListener("click", () =>
    saveAs("testqueue-input.txt", currentSession().input()),
  );
  $("copy-output").addEventListener("click", copyOutput);
  window.addEventListener("hashchange", openAddressOnceAnswered);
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
  watchPrinting();
  const consoleView = new ConsoleView($("console"));
  initStepView({
    consoleView,
    codePanel: new CodePanel($("code")),
    onShown(step) {
      showVerdictFor(step);
      saveInAddress();
    },
    exercise: { goesOn: exerciseGoesOn, stepOn: exerciseStep },
  });
  initPredictMode({
    onClosed: flushHeld,
    onSettle: () => settle(""),
    async onAnswered(asked, verdict) {
      if (await openWaitingLink()) return;
      follow();
      settle("");
      announce(asked.step - 1, asked.step, verdict);
      $("line").focus();
    },
  });
  initAddress({ useLanguage });
  // The page's words in its language from the first, before the program
  // loads: until then the page kept its room unseen (index.html).
  const settings = settingsOf(location.hash);
  setLanguage(settings.lang ?? rememberedLanguage() ?? document.documentElement.lang);
  wireMenu();
  applyWords();
  delete document.documentElement.dataset.wordsToCome;
  wire();
  try {
    const program = await loadTestQueue(await moduleBytes());
    initPageSession({ program, consoleView, onSettled: settle });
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
  setPredicting(settings.predict);
  for (const id of ["line", "send-line", "new-session", "open-file"]) $(id).disabled = false;
  if (!(await openAddress())) await newSession();
  document.body.dataset.ready = "true";
  $("line").focus();
}

start();
