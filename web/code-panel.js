// The code panel: the queue, the menu and the element as they stand in the
// sources, with the lines that ran in the step in view lit. Which lines ran
// is the program's word twice over: the module names the step's round
// (testqueue.js), and the build took each kind of round's lines from the
// program under gcov (code.js).

import { ROUND_LINES, SOURCES } from "./code.js";
import { render } from "./words.js";

export const QUEUE_SOURCE = "ch6_QArray1.cpp";

// The lines that ran in a round of the given kind: file name -> Set of lines.
export function linesThatRan(round) {
  const lines = ROUND_LINES[round];
  if (!lines) throw new Error(`no lines are known for a round of ${round}`);
  const ran = new Map();
  for (const [file, counts] of Object.entries(lines))
    ran.set(
      file,
      new Set(
        Object.entries(counts)
          .filter(([, count]) => count > 0)
          .map(([line]) => Number(line)),
      ),
    );
  return ran;
}

// The function of the file that holds most of the lines ({ name, start,
// end }), or null: the module's own helpers only when nothing else ran.
export function functionOf(file, lines) {
  const source = SOURCES.find((s) => s.file === file);
  const ran = (source?.functions ?? [])
    .map((f) => ({ f, held: lines.filter((line) => line >= f.start && line <= f.end).length }))
    .filter(({ held }) => held > 0)
    .sort((a, b) => Number(a.f.local) - Number(b.f.local) || b.held - a.held);
  return ran[0]?.f ?? null;
}

export class CodePanel {
  #lines = new Map(); // "file:line" -> element
  #lit = [];
  #scroller;
  #where;

  // root: the panel's element, with a [data-code-lines] scroller and a
  // [data-code-where] line for the function's name.
  constructor(root) {
    this.#scroller = root.querySelector("[data-code-lines]");
    this.#where = root.querySelector("[data-code-where]");
    for (const { file, lines } of SOURCES) {
      const heading = document.createElement("h3");
      const name = document.createElement("code");
      name.textContent = file;
      heading.append(name);
      const pre = document.createElement("pre");
      pre.className = "code-file";
      lines.forEach((text, i) => {
        const line = document.createElement("span");
        line.className = "code-line";
        line.dataset.file = file;
        line.dataset.line = String(i + 1);
        line.textContent = text;
        pre.append(line); // a block of its own: no line end between, or lines double up
        this.#lines.set(`${file}:${i + 1}`, line);
      });
      this.#scroller.append(heading, pre);
    }
  }

  // round: the step's, from the module; null for a step before any choice.
  // words(functionName) says where the queue's lines are (words.js).
  show(round, words) {
    for (const line of this.#lit) delete line.dataset.ran;
    this.#lit = [];
    const ran = round ? linesThatRan(round) : new Map();
    for (const [file, lines] of ran)
      for (const number of lines) {
        const line = this.#lines.get(`${file}:${number}`);
        if (!line) continue;
        line.dataset.ran = "true";
        this.#lit.push(line);
      }
    const queueLines = [...(ran.get(QUEUE_SOURCE) ?? [])].sort((a, b) => a - b);
    const named = functionOf(QUEUE_SOURCE, queueLines);
    render(this.#where, words(named?.name ?? null));
    // The first lit line of the function named, not of a helper it calls;
    // the menu's when the queue ran none.
    const inNamed = queueLines.find((line) => named && line >= named.start && line <= named.end);
    this.#bringIntoView(this.#lines.get(`${QUEUE_SOURCE}:${inNamed}`) ?? this.#lit[0]);
  }

  // Scrolls the panel, and only the panel, so that the line stands a
  // third of the way down: the lines after it show too.
  #bringIntoView(line) {
    if (!line) return;
    const box = this.#scroller.getBoundingClientRect();
    const at = line.getBoundingClientRect();
    if (at.top < box.top || at.bottom > box.bottom)
      this.#scroller.scrollTop += at.top - box.top - box.height / 3;
  }
}
