// The input waiting to be handed to the program: pastes, files, links and
// typed lines alike, in order. Each entry is a stretch of bytes taken line
// by line, in place: nothing is copied, spread into arguments or shifted,
// so a million lines cost what their bytes cost.

export class LineQueue {
  #entries = []; // { bytes, ask, later }, in order
  #head = 0; // the entry being taken
  #at = 0; // the next byte of it
  #lines = 0; // lines queued since the queue was last empty
  #taken = 0; // of those, lines taken

  // bytes: a Uint8Array, or a function that gives one when its turn comes
  // (a menu button pressed during a paste decides on what follows the
  // paste). ask: its steps may ask a question (typed lines and buttons).
  push(bytes, { ask = false } = {}) {
    const later = typeof bytes === "function" ? bytes : null;
    this.#entries.push({ bytes: later ? null : bytes, ask, later });
    this.#lines += later ? 1 : linesIn(bytes);
  }

  get empty() {
    return this.#head >= this.#entries.length;
  }

  // Lines queued since the queue was empty, and how many were taken.
  get lines() {
    return this.#lines;
  }
  get taken() {
    return this.#taken;
  }

  // The next line, with its line end when it has one: { bytes, ask }, or
  // null when nothing waits.
  next() {
    while (!this.empty) {
      const entry = this.#entries[this.#head];
      if (entry.later) {
        entry.bytes = entry.later();
        entry.later = null;
        this.#lines += linesIn(entry.bytes) - 1;
      }
      if (this.#at < entry.bytes.length) {
        const end = entry.bytes.indexOf(0x0a, this.#at);
        const stop = end < 0 ? entry.bytes.length : end + 1;
        const line = entry.bytes.subarray(this.#at, stop);
        this.#at = stop;
        this.#taken++;
        return { bytes: line, ask: entry.ask };
      }
      this.#entries[this.#head++] = null; // done with: let it go
      this.#at = 0;
    }
    this.clear();
    return null;
  }

  // Drops what waits. Returns { taken, lines } as they stood.
  clear() {
    const counts = { taken: this.#taken, lines: this.#lines };
    this.#entries = [];
    this.#head = this.#at = this.#lines = this.#taken = 0;
    return counts;
  }
}

// The lines in bytes: each line end, and a last part without one.
function linesIn(bytes) {
  let lines = 0;
  for (let at = bytes.indexOf(0x0a); at >= 0; at = bytes.indexOf(0x0a, at + 1)) lines++;
  return lines + (bytes.length && bytes[bytes.length - 1] !== 0x0a ? 1 : 0);
}
