// Loads the TestQueue WebAssembly module and runs sessions in it. The same
// file serves the page and the tests under node: it needs nothing but
// WebAssembly itself.
//
// A session is one run of the program, kept paused between the bytes it is
// given (TestQueueWeb.cpp). Here is the page's side of the pause: Binaryen's
// Asyncify unwinds the program's stack when it waits for input, and rewinds
// it when more comes.

// The few system calls the C++ runtime makes. The menu reads and writes
// memory only, so they do nothing: no environment, no files; standard
// error (the runtime's own complaints) goes to the console.
function systemCalls(memory) {
  const view = () => new DataView(memory().buffer);
  return {
    environ_sizes_get(countAt, sizeAt) {
      view().setUint32(countAt, 0, true);
      view().setUint32(sizeAt, 0, true);
      return 0;
    },
    environ_get() {
      return 0;
    },
    fd_write(fd, iovecs, count, writtenAt) {
      let written = 0;
      let text = "";
      for (let i = 0; i < count; i++) {
        const base = view().getUint32(iovecs + 8 * i, true);
        const length = view().getUint32(iovecs + 8 * i + 4, true);
        text += bytesToText(new Uint8Array(memory().buffer, base, length));
        written += length;
      }
      if (fd === 2 && text) console.error(text);
      view().setUint32(writtenAt, written, true);
      return 0;
    },
    fd_seek() {
      return 70; // ESPIPE: nothing here is seekable
    },
    fd_close() {
      return 0;
    },
    proc_exit(code) {
      throw new Error(`TestQueue module exited with status ${code}`);
    },
  };
}

// Bytes as a string of one character each, whatever their value.
export function bytesToText(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192)
    text += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return text;
}

// The 32-bit fields of a step's view, in the module's order (StepView in
// TestQueueWeb.cpp); the element texts follow them.
const VIEW_FIELDS = [
  "choice",
  "outcome",
  "answer",
  "inputBegin",
  "inputEnd",
  "outputBegin",
  "outputEnd",
  "badBegin",
  "badEnd",
  "frontBefore",
  "rearBefore",
  "front",
  "rear",
  "changedSlot",
  "count",
  "inQueue",
  "badKind",
  "waitsFor",
];

// Why a read stored nothing (BadKind), and what the program waits for once
// a step is done (WaitsFor), by the module's numbers.
const BAD_KINDS = [null, "notANumber", "outOfRange"];
const WAITS_FOR = ["choice", "element", "nothing"];

const ASYNCIFY_UNWINDING = 1;

// bytes: the module's contents (an ArrayBuffer or a typed array). Resolves
// to the program, from which sessions start.
export async function loadTestQueue(bytes) {
  const module = await WebAssembly.compile(bytes);
  return {
    // A new session, waiting at its first prompt.
    async startSession() {
      const session = new Session();
      const { exports } = await WebAssembly.instantiate(module, {
        wasi_snapshot_preview1: systemCalls(() => exports.memory),
        env: { tq_wait_for_input: () => session.pause() },
      });
      session.attach(exports);
      return session;
    },
  };
}

class Session {
  #exports;
  #handle;
  #pauseArea;
  #started = false;
  #rewinding = false;

  attach(exports) {
    this.#exports = exports;
    exports._initialize();
    if (exports.tq_view_int_fields() !== VIEW_FIELDS.length)
      throw new Error(
        `the module's steps have ${exports.tq_view_int_fields()} fields, this page knows ${VIEW_FIELDS.length}`,
      );
    this.textSize = exports.tq_view_text_size();
    // The number of slots in the array: the module's QSIZE.
    this.slotCount = exports.tq_slot_count();
    // What a step did, by name, from the menu's own list of outcomes.
    const bytes = new Uint8Array(exports.memory.buffer);
    this.outcomes = Array.from({ length: exports.tq_outcome_count() }, (_, i) => {
      const at = exports.tq_outcome_name(i);
      return bytesToText(bytes.subarray(at, bytes.indexOf(0, at)));
    });
    this.#handle = exports.tq_session_new();
    if (!this.#handle) throw new Error("the module has no memory for a session");
    this.#pauseArea = exports.tq_session_pause_area(this.#handle);
    this.ended = false;
    this.endedWith = null;
  }

  // Hands bytes (a Uint8Array) to the program and lets it run until it
  // waits for more or the session ends; the first call starts it. Returns
  // what it wrote meanwhile, one character per byte.
  send(bytes) {
    if (this.ended) return "";
    const exports = this.#exports;
    if (bytes.length > 0) {
      const at = exports.tq_session_input(this.#handle, bytes.length);
      new Uint8Array(exports.memory.buffer, at, bytes.length).set(bytes);
    }
    if (this.#started) {
      exports.asyncify_start_rewind(this.#pauseArea);
      this.#rewinding = true;
    }
    this.#started = true;
    const ended = exports.tq_session_resume(this.#handle);
    if (exports.asyncify_get_state() === ASYNCIFY_UNWINDING) exports.asyncify_stop_unwind();
    else if (ended === 1) {
      this.ended = true;
      this.endedWith = exports.tq_session_ended_with(this.#handle);
    }
    const output = new Uint8Array(
      exports.memory.buffer,
      exports.tq_session_output(this.#handle),
      exports.tq_session_output_size(this.#handle),
    );
    const text = bytesToText(output);
    exports.tq_session_take_output(this.#handle);
    return text;
  }

  // Called by the program when it waits for input: the first time to
  // pause, and once more, on resuming, to carry on.
  pause() {
    const exports = this.#exports;
    if (this.#rewinding) {
      exports.asyncify_stop_rewind();
      this.#rewinding = false;
      return;
    }
    const area = new DataView(exports.memory.buffer, this.#pauseArea, 8);
    const room = this.#pauseArea + 8;
    area.setUint32(0, room, true);
    area.setUint32(4, room + exports.tq_session_pause_room(), true);
    exports.asyncify_start_unwind(this.#pauseArea);
  }

  // A copy of every byte sent so far, or of a stretch of them: the module
  // keeps them.
  input(begin = 0, end = Infinity) {
    const exports = this.#exports;
    const size = exports.tq_session_input_size(this.#handle);
    const all = new Uint8Array(
      exports.memory.buffer,
      exports.tq_session_input_bytes(this.#handle),
      size,
    );
    return all.slice(begin, Math.min(end, size));
  }

  // Where Undo cuts the input to take back the last step whole
  // (TestQueueWeb.cpp).
  get undoCut() {
    return this.#exports.tq_session_undo_cut(this.#handle);
  }

  // How many bytes were sent so far.
  get inputSize() {
    return this.#exports.tq_session_input_size(this.#handle);
  }

  // Steps: 0 is the queue before any choice, k the step of the k-th choice.
  get stepCount() {
    return this.#exports.tq_session_step_count(this.#handle);
  }

  // The menu's round that ran in step k, for the code panel, as
  // "outcome/way" (which way it went: 0 or 1); null for step 0.
  roundOf(k) {
    const kind = this.#exports.tq_session_round_kind(this.#handle, k);
    return kind < 0 ? null : `${this.outcomes[kind >> 1]}/${kind & 1}`;
  }

  // What step k did and the queue after it, as the module tells it.
  step(k) {
    const exports = this.#exports;
    const at = exports.tq_session_view(this.#handle, k);
    const fields = new Int32Array(exports.memory.buffer, at, VIEW_FIELDS.length);
    const raw = {};
    VIEW_FIELDS.forEach((name, i) => (raw[name] = fields[i]));
    const texts = new Uint8Array(
      exports.memory.buffer,
      at + 4 * VIEW_FIELDS.length,
      this.textSize * (1 + this.slotCount),
    );
    const text = (i) => {
      const field = texts.subarray(i * this.textSize, (i + 1) * this.textSize);
      return bytesToText(field.subarray(0, field.indexOf(0)));
    };
    const slots = [];
    for (let i = 0; i < this.slotCount; i++) slots.push(text(1 + i));
    return {
      index: k,
      choice: k === 0 ? null : raw.choice,
      outcome: raw.outcome < 0 ? "start" : this.outcomes[raw.outcome],
      answer: raw.answer === 1,
      input: [raw.inputBegin, raw.inputEnd],
      output: [raw.outputBegin, raw.outputEnd],
      bad: raw.badBegin < 0 ? null : [raw.badBegin, raw.badEnd],
      // The input that was no number, when a read failed, and why.
      badText: raw.badBegin < 0 ? null : this.input(raw.badBegin, raw.badEnd),
      // What follows it, to finish a character it began.
      badFollowing: raw.badBegin < 0 ? null : this.input(raw.badEnd, raw.badEnd + 3),
      badKind: BAD_KINDS[raw.badKind],
      waitsFor: WAITS_FOR[raw.waitsFor],
      frontBefore: raw.frontBefore,
      rearBefore: raw.rearBefore,
      front: raw.front,
      rear: raw.rear,
      changedSlot: raw.changedSlot < 0 ? null : raw.changedSlot,
      count: raw.count,
      // One slot stays free, so the count follows from the markers.
      countBefore:
        (((raw.rearBefore - raw.frontBefore) % this.slotCount) + this.slotCount) % this.slotCount,
      inQueue: slots.map((_, i) => (raw.inQueue & (1 << i)) !== 0),
      value: text(0) || null,
      slots,
    };
  }
}
