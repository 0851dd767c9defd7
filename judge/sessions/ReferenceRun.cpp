#include "sessions/ReferenceRun.h"

#include <atomic>
#include <istream>
#include <ostream>
#include <sstream>

#include "StreamText.h"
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
      texts[slot] = elementText(step.before.array[slot]);
      length += texts[slot].size() + 1;
    }
    std::size_t at = step.output.end - length;
    for (int slot = 0; slot < QSIZE; ++slot) {
      if (!written[slot]) run->unwritten.push_back({at, texts[slot].size()});
      at += texts[slot].size() + 1;
    }
  }
}

std::atomic<std::uint64_t> referenceRunsMade{0};

}  // namespace

std::string elementText(TSoura value) {
  std::ostringstream text;
  TSoura_writeValue(text, value);
  return text.str();
}

std::uint64_t referenceRuns() { return referenceRunsMade.load(); }

ReferenceRun runReference(std::string_view input) {
  referenceRunsMade.fetch_add(1, std::memory_order_relaxed);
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

std::vector<ByteSpan> elementTexts(const ReferenceRun& run, std::string_view input) {
  std::vector<ByteSpan> texts;
  for (const ReferenceStep& step : run.steps) {
    if (step.outcome != RoundOutcome::kInserted && step.outcome != RoundOutcome::kRefusedFull)
      continue;
    // The element is the round's last word: its choice comes first.
    std::size_t end = std::min(step.input.end, input.size());
    while (end > step.input.begin && isWhiteSpace(input[end - 1])) --end;
    std::size_t begin = end;
    while (begin > step.input.begin && !isWhiteSpace(input[begin - 1])) --begin;
    texts.push_back({begin, end});
  }
  return texts;
}
