// Predict mode's printout questions: the answer marked right is what the
// program prints, wrapped around the array where the queue wraps, among
// three printouts at least.
import assert from "node:assert/strict";
import { test } from "node:test";
import { questionFor } from "../../web/predict.js";

const cases = [
  {
    outcome: "printedInOrder",
    slots: [1, 2, 0, 0, 0],
    front: 0,
    rear: 2,
    count: 2,
    printed: "1-2-",
  },
  // front 3, rear 1: the queue runs over the end of the array.
  {
    outcome: "printedInOrder",
    slots: [6, 0, 0, 4, 5],
    front: 3,
    rear: 1,
    count: 3,
    printed: "4-5-6-",
  },
  {
    outcome: "printedInOrder",
    slots: [2, 3, 4, 0, 1],
    front: 4,
    rear: 3,
    count: 4,
    printed: "1-2-3-4-",
  },
  { outcome: "printedInOrder", slots: [7, 7, 7, 7, 7], front: 2, rear: 2, count: 0, printed: "" },
  {
    outcome: "printedArray",
    slots: [6, 0, 0, 4, 5],
    front: 3,
    rear: 1,
    count: 3,
    printed: "6-0-0-4-5-",
  },
];

for (const step of cases)
  test(`${step.outcome} from front ${step.front} with ${step.count}: "${step.printed}"`, () => {
    const asked = questionFor({ index: 1, ...step });
    assert.ok(asked.answers.includes(asked.right));
    assert.equal(asked.printouts[asked.right], step.printed);
    // No misreading offered reads the same as the right answer.
    const same = asked.answers.filter((answer) => asked.printouts[answer] === step.printed);
    assert.deepEqual(same, [asked.right]);
  });

// Every state a printout can be asked in (each front with each count, over
// slots all alike and all apart): the right printout is among the answers,
// and at least three distinct printouts are offered.
test("every printout question offers three printouts at least, the right one among them", () => {
  for (const slots of [
    [0, 0, 0, 0, 0],
    [7, 7, 7, 7, 7],
    [1, 2, 3, 4, 5],
  ])
    for (let front = 0; front < 5; ++front)
      for (let count = 0; count <= 4; ++count)
        for (const outcome of ["printedInOrder", "printedArray"]) {
          const rear = (front + count) % 5;
          const asked = questionFor({ index: 1, outcome, slots, front, rear, count });
          const queue = Array.from({ length: count }, (_, i) => slots[(front + i) % 5]);
          const printed = (outcome === "printedInOrder" ? queue : slots)
            .map((v) => `${v}-`)
            .join("");
          const where = `${outcome} of [${slots}] from ${front} with ${count}`;
          assert.equal(asked.printouts[asked.right], printed, where);
          assert.ok(new Set(Object.values(asked.printouts)).size >= 3, where);
        }
});
