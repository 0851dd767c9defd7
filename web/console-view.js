// The console pane: what the program wrote with what the learner typed
// between, as a terminal shows it. It keeps the whole text, but draws only
// the lines in view, so a million lines scroll like ten; past what a
// browser lets an element be tall, the scroll bar maps onto the lines
// instead of measuring them. The program's output is kept in the text
// nodes that hold it already (the raw output's), not copied.

const CHUNK = 1 << 16; // characters a stored piece of text holds
const TALLEST = 4_000_000; // pixels the scrolled content may be, in any browser
const LONGEST_SHOWN = 4000; // characters of one line drawn; the rest is cut

// A growing list of ascending offsets.
class Growing {
  constructor() {
    this.values = new Uint32Array(1024);
    this.length = 0;
  }
  push(value) {
    if (this.length === this.values.length) {
      const grown = new Uint32Array(this.values.length * 2);
      grown.set(this.values);
      this.values = grown;
    }
    this.values[this.length++] = value;
  }
  // The last index whose value is at most value (values ascend), or -1.
  lastAtMost(value) {
    let low = 0;
    let high = this.length - 1;
    let found = -1;
    while (low <= high) {
      const middle = (low + high) >> 1;
      if (this.values[middle] <= value) {
        found = middle;
        low = middle + 1;
      } else high = middle - 1;
    }
    return found;
  }
}

export class ConsoleView {
  constructor(scroller) {
    this.scroller = scroller;
    this.spacer = document.createElement("div");
    this.spacer.className = "console-spacer";
    this.block = document.createElement("div");
    this.block.className = "console-lines";
    scroller.replaceChildren(this.spacer, this.block);
    this.following = true; // keep the last line in view as text comes
    this.lineHeight = 0;
    this.pending = false;
    scroller.addEventListener("scroll", () => {
      this.following = this.#atBottom();
      this.#renderSoon();
    });
    new ResizeObserver(() => this.#renderSoon()).observe(scroller);
    this.clear();
  }

  clear() {
    this.chunks = [""]; // what was typed, as strings; output, as its text nodes
    this.chunkStarts = new Growing();
    this.chunkStarts.push(0);
    this.length = 0;
    this.lineStarts = new Growing();
    this.lineStarts.push(0);
    this.typed = []; // [start, end) of each stretch the learner typed
    this.echoAt = new Growing(); // output offset where each typed stretch went in
    this.echoedBefore = new Growing(); // typed characters up to and with it
    this.outputLength = 0;
    this.marked = null; // [first, last] line marked
    this.following = true;
    this.#renderSoon();
  }

  // Output: its text, and the text node that keeps it.
  appendOutput(text, node) {
    this.#append(text, node);
    this.outputLength += text.length;
  }

  // What the learner typed, at the point of the output where the program
  // waited for it.
  appendTyped(text) {
    const start = this.length;
    this.#append(text);
    this.typed.push([start, this.length]);
    const before = this.echoedBefore.length
      ? this.echoedBefore.values[this.echoedBefore.length - 1]
      : 0;
    this.echoAt.push(this.outputLength);
    this.echoedBefore.push(before + text.length);
  }

  // Marks the lines that hold the output [begin, end) and scrolls them
  // into view; null marks nothing.
  markOutput(range) {
    if (!range) {
      this.marked = null;
    } else {
      const first = this.#lineOf(this.#consoleOffset(range[0], true));
      const last = this.#lineOf(Math.max(this.#consoleOffset(range[1], false) - 1, 0));
      this.marked = [first, Math.max(first, last)];
      this.#scrollToLine(first);
    }
    this.#renderSoon();
  }

  // Keeps the last line in view again, as new text comes.
  follow() {
    this.following = true;
    this.#renderSoon();
  }

  // Draws now rather than at the next frame (for tests and measurements).
  renderNow() {
    this.pending = false;
    this.#render();
  }

  get lineCount() {
    return this.lineStarts.length;
  }

  #append(text, node) {
    if (!text) return;
    let last = this.chunks.length - 1;
    const lastIsText = typeof this.chunks[last] === "string";
    if (node || !lastIsText || this.chunks[last].length + text.length > CHUNK) {
      this.chunks.push(node ?? "");
      this.chunkStarts.push(this.length);
      last++;
    }
    if (!node) this.chunks[last] += text;
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1))
      this.lineStarts.push(this.length + at + 1);
    this.length += text.length;
    this.#renderSoon();
  }

  // Where output offset o is in the console's text: past the typed text
  // that went in before it (at it too, when atStart).
  #consoleOffset(o, atStart) {
    const i = this.echoAt.lastAtMost(atStart ? o : o - 1);
    return o + (i < 0 ? 0 : this.echoedBefore.values[i]);
  }

  #lineOf(offset) {
    return Math.max(this.lineStarts.lastAtMost(offset), 0);
  }

  #text(begin, end) {
    let text = "";
    for (let i = Math.max(this.chunkStarts.lastAtMost(begin), 0); i < this.chunks.length; i++) {
      const start = this.chunkStarts.values[i];
      if (start >= end) break;
      const chunk = this.chunks[i];
      text += (typeof chunk === "string" ? chunk : chunk.data).slice(
        Math.max(begin - start, 0),
        end - start,
      );
    }
    return text;
  }

  #lineRange(line) {
    const begin = this.lineStarts.values[line];
    const end =
      line + 1 < this.lineStarts.length ? this.lineStarts.values[line + 1] - 1 : this.length;
    return [begin, end];
  }

  // The height of a line box: two lines measured, halved.
  #measure() {
    this.block.replaceChildren("0\n0");
    this.lineHeight = this.block.getBoundingClientRect().height / 2 || 20;
  }

  // The scrolled content's height, and how it maps onto the lines.
  #geometry() {
    if (!this.lineHeight) this.#measure();
    const natural = this.lineCount * this.lineHeight;
    const height = Math.min(natural, TALLEST);
    const visible = Math.ceil(this.scroller.clientHeight / this.lineHeight) + 1;
    return { height, scaled: natural > TALLEST, visible };
  }

  #firstLineAt(scrollTop, { height, scaled, visible }) {
    if (!scaled) return Math.floor(scrollTop / this.lineHeight);
    const room = Math.max(height - this.scroller.clientHeight, 1);
    return Math.round((scrollTop / room) * Math.max(this.lineCount - visible + 1, 0));
  }

  #scrollToLine(line) {
    const geometry = this.#geometry();
    this.spacer.style.height = `${geometry.height}px`;
    const half = Math.floor(geometry.visible / 2);
    const first = Math.max(line - half, 0);
    if (!geometry.scaled) this.scroller.scrollTop = first * this.lineHeight;
    else {
      const room = Math.max(geometry.height - this.scroller.clientHeight, 1);
      this.scroller.scrollTop = (first / Math.max(this.lineCount - geometry.visible + 1, 1)) * room;
    }
    this.following = this.#atBottom();
  }

  #atBottom() {
    const { scrollTop, scrollHeight, clientHeight } = this.scroller;
    return scrollTop + clientHeight >= scrollHeight - Math.max(this.lineHeight, 1);
  }

  #renderSoon() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => {
      if (!this.pending) return;
      this.pending = false;
      this.#render();
    });
  }

  #render() {
    const geometry = this.#geometry();
    this.spacer.style.height = `${geometry.height}px`;
    if (this.following) this.scroller.scrollTop = this.scroller.scrollHeight;
    const scrollTop = this.scroller.scrollTop;
    const first = Math.min(this.#firstLineAt(scrollTop, geometry), Math.max(this.lineCount - 1, 0));
    const last = Math.min(first + geometry.visible, this.lineCount - 1);
    // Scaled, the lines drawn start where the view does, but never run on
    // past the end of the content.
    const top = geometry.scaled
      ? Math.min(scrollTop, geometry.height - (last - first + 1) * this.lineHeight)
      : first * this.lineHeight;
    this.block.style.transform = `translateY(${top}px)`;
    const lines = [];
    let typed = this.#firstTypedFrom(this.lineStarts.values[first]);
    for (let line = first; line <= last; line++) {
      const [begin, end] = this.#lineRange(line);
      const element = document.createElement("span");
      element.className = "line";
      if (this.marked && line >= this.marked[0] && line <= this.marked[1])
        element.classList.add("marked");
      const shownEnd = Math.min(end, begin + LONGEST_SHOWN);
      // The line in pieces: the program's text, and what was typed.
      let at = begin;
      while (at < shownEnd) {
        while (typed < this.typed.length && this.typed[typed][1] <= at) typed++;
        const [typedBegin, typedEnd] = this.typed[typed] ?? [Infinity, Infinity];
        if (at < typedBegin) {
          const stop = Math.min(shownEnd, typedBegin);
          element.append(this.#text(at, stop));
          at = stop;
        } else {
          const stop = Math.min(shownEnd, typedEnd);
          const span = document.createElement("span");
          span.className = "typed";
          span.textContent = this.#text(at, stop);
          element.append(span);
          at = stop;
        }
      }
      if (shownEnd < end) element.append(` … (${end - shownEnd} more characters)`);
      lines.push(element);
      if (line < this.lineCount - 1) lines.push("\n");
    }
    this.block.replaceChildren(...lines);
  }

  #firstTypedFrom(offset) {
    let low = 0;
    let high = this.typed.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.typed[middle][1] <= offset) low = middle + 1;
      else high = middle;
    }
    return low;
  }
}
