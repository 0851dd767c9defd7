#include "ReferenceRun.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "TestQueueMenu.h"

namespace {

struct Recorder : RoundListener {
  std::vector<ReferenceStep>* steps;
  explicit Recorder(std::vector<ReferenceStep>* into) : steps(into) {}
  void roundEnded(const MenuRound& round) override { steps->push_back(round); }
};

// Finds, in each printout of the array, the slots no insert has written
// so far. A printout is the last bytes of its round's output: each slot's
// text and a dash, then a line end.
void markUnwrittenSlots(ReferenceRun* run) {
  bool written[QSIZE] = {};
  for (const ReferenceStep& step : run->steps) {
    if (step.outcome == RoundOutcome::kInserted) written[step.before.rear] = true;
    if (step.outcome != RoundOutcome::kPrintedArray) continue;
    std::string texts[QSIZE];
    std::size_t length = 1;
    for (int slot = 0; slot < QSIZE; ++slot) {
      texts[slot] = std::to_string(step.before.array[slot]);
      length += texts[slot].size() + 1;
    }
    std::size_t at = step.output.end - length;
    for (int slot = 0; slot < QSIZE; ++slot) {
      if (!written[slot]) run->unwritten.push_back({at, texts[slot].size()});
      at += texts[slot].size() + 1;
    }
  }
}

}  // namespace

ReferenceRun runReference(std::string_view input) {
  ReferenceRun run;
  std::istringstream in{std::string(input)};
  std::ostringstream out;
  Recorder recorder(&run.steps);
  run.status = runTestMenu(in, out, &recorder);
  run.output = out.str();
  if (run.steps.back().outcome == RoundOutcome::kEndingChoice)
    run.endingChoice = run.steps.back().choice;
  markUnwrittenSlots(&run);
  return run;
}

int elementCount(const TOura& queue) { return (queue.rear - queue.front + QSIZE) % QSIZE; }
