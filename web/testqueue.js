// Loads the TestQueue WebAssembly module and runs sessions in it. The same
// file serves the page and the tests under node: it needs nothing but
// WebAssembly itself.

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
        text += String.fromCharCode(...new Uint8Array(memory().buffer, base, length));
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

// The fields of one step, in the module's order (ChoiceStep in TestQueueWeb.cpp).
const STEP_FIELDS = ["choice", "front", "rear", "count", "empty", "full", "inQueueSlots"];
export const SLOT_COUNT = 5;

// The queue before any choice: created, its slots all 0.
export const START = Object.freeze({
  choice: null,
  front: 0,
  rear: 0,
  count: 0,
  empty: true,
  full: false,
  slots: [0, 0, 0, 0, 0],
  inQueue: [false, false, false, false, false],
  elements: [],
});

// bytes: the module's contents (an ArrayBuffer or a typed array).
export async function loadTestQueue(bytes) {
  let exports;
  const memory = () => exports.memory;
  const { instance } = await WebAssembly.instantiate(bytes, {
    wasi_snapshot_preview1: systemCalls(memory),
  });
  exports = instance.exports;
  exports._initialize();
  const fields = exports.tq_step_fields();

  // Runs the menu over input (a string, sent as UTF-8, or the bytes
  // themselves). Returns its output up to where it waits for more (a string
  // of the output bytes, one character each), the queue after each choice,
  // and whether the session ended.
  function run(input) {
    const bytes = typeof input === "string" ? new TextEncoder().encode(input) : input;
    const at = exports.tq_input(bytes.length);
    new Uint8Array(memory().buffer, at, bytes.length).set(bytes);
    const ended = exports.tq_run() === 1;

    const output = new Uint8Array(memory().buffer, exports.tq_output(), exports.tq_output_size());
    let text = "";
    for (let i = 0; i < output.length; i += 8192)
      text += String.fromCharCode(...output.subarray(i, i + 8192));

    const count = exports.tq_step_count();
    const raw = new Int32Array(memory().buffer, exports.tq_steps(), count * fields);
    const steps = [];
    for (let s = 0; s < count; s++) {
      const record = raw.subarray(s * fields, (s + 1) * fields);
      const step = {};
      STEP_FIELDS.forEach((name, i) => (step[name] = record[i]));
      step.empty = step.empty === 1;
      step.full = step.full === 1;
      const slotsAt = STEP_FIELDS.length;
      step.slots = Array.from(record.subarray(slotsAt, slotsAt + SLOT_COUNT));
      step.elements = Array.from(
        record.subarray(slotsAt + SLOT_COUNT, slotsAt + SLOT_COUNT + step.count),
      );
      step.inQueue = step.slots.map((_, i) => (step.inQueueSlots & (1 << i)) !== 0);
      delete step.inQueueSlots;
      steps.push(step);
    }
    return { output: text, steps, ended };
  }

  return { run };
}
