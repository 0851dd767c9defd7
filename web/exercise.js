// An exercise: input opened in predict mode (a link, a file, an example)
// is not run at once but handed to the program a step at a time, as the
// learner steps on, so that each step can ask its question before it
// shows. Here: where in the input each step is made, worked out once in
// sessions of its own that nobody sees.

// The exercise over input, the session having taken `before` first:
// { input, ends }, before and input as one, and the offsets in it after
// which each step of input has been made. A step is made only once the
// program has read past its number, which may be a byte beyond the input
// the step names, so each is found by handing the bytes over one by one
// from there.
export async function stepEnds(program, before, input) {
  const whole = new Uint8Array(before.length + input.length);
  whole.set(before);
  whole.set(input, before.length);
  const run = await program.startSession();
  run.send(new Uint8Array(0));
  run.send(before);
  const first = run.stepCount;
  run.send(input);
  const named = [];
  for (let k = first + 1; k <= run.stepCount; k++) named.push(run.step(k).input[1]);

  const check = await program.startSession();
  check.send(new Uint8Array(0));
  check.send(before);
  const ends = [];
  let at = before.length;
  for (const end of named) {
    const made = first + ends.length + 1;
    if (at < end) check.send(whole.subarray(at, end));
    at = Math.max(at, end);
    while (check.stepCount < made && at < whole.length) check.send(whole.subarray(at, ++at));
    if (check.stepCount < made) break;
    ends.push(at);
  }
  return { input: whole, ends };
}
