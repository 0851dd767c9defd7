// Example sessions, each a button that loads it at its first step, to
// step or play through: the input as a learner would type it.

export const EXAMPLES = {
  // Rear, then front, go from slot 4 round to slot 0.
  "wrap-around": "0\n3\n1\n3\n2\n3\n3\n4\n4\n3\n4\n3\n5\n3\n6\n5\n4\n4\n4\n5\n6\n",
  // Front and rear on one slot, empty; rear one slot behind front, full.
  "full-and-empty": "0\n1\n2\n3\n1\n3\n2\n3\n3\n3\n4\n2\n1\n3\n5\n4\n4\n4\n4\n1\n2\n4\n",
  // Removed values stay in their slots: choice 6 shows them, choice 5 does not.
  stale: "0\n3\n1\n3\n2\n3\n3\n4\n4\n5\n6\n0\n5\n6\n3\n9\n6\n",
};
