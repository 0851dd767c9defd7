#include "ReferenceRun.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "StreamText.h"
#include "TestQueueMenu.h"

namespace {

// String buffers that say how far the menu has read and written.
struct InputSoFar : std::stringbuf {
  explicit InputSoFar(std::string_view text) : std::stringbuf(std::string(text), std::ios::in) {}
  std::size_t consumed() const { return static_cast<std::size_t>(gptr() - eback()); }
};
struct OutputSoFar : std::stringbuf {
  OutputSoFar() : std::stringbuf(std::ios::out) {}
  std::size_t written() const { return static_cast<std::size_t>(pptr() - pbase()); }
};

struct Recorder {
  InputSoFar* input;
  OutputSoFar* output;
  std::vector<ReferenceStep>* steps;
  TOura queue;  // as the last round left it
};

void recordStep(void* context, std::int32_t choice, const TOura* queue) {
  auto* recorder = static_cast<Recorder*>(context);
  std::vector<ReferenceStep>& steps = *recorder->steps;
  const std::size_t inputBegin = steps.empty() ? 0 : steps.back().inputEnd;
  const std::size_t outputBegin = steps.empty() ? 0 : steps.back().outputEnd;
  steps.push_back({choice, inputBegin, recorder->input->consumed(), outputBegin,
                   recorder->output->written(), recorder->queue, *queue});
  recorder->queue = *queue;
}

// Finds, in each printout of the array, the slots no insert has written
// so far. A printout is the last bytes of its round's output: each slot's
// text and a dash, then a line end.
void markUnwrittenSlots(ReferenceRun* run) {
  bool written[QSIZE] = {};
  for (std::size_t index = 0; index + 1 < run->steps.size(); ++index) {
    const ReferenceStep& step = run->steps[index];
    if (step.choice == 3 && step.after.rear != step.before.rear) written[step.before.rear] = true;
    if (step.choice != 6) continue;
    std::string texts[QSIZE];
    std::size_t length = 1;
    for (int slot = 0; slot < QSIZE; ++slot) {
      texts[slot] = std::to_string(step.before.array[slot]);
      length += texts[slot].size() + 1;
    }
    std::size_t at = step.outputEnd - length;
    for (int slot = 0; slot < QSIZE; ++slot) {
      if (!written[slot]) run->unwritten.push_back({at, texts[slot].size()});
      at += texts[slot].size() + 1;
    }
  }
}

}  // namespace

ReferenceRun runReference(std::string_view input) {
  ReferenceRun run;
  InputSoFar inputBuffer(input);
  OutputSoFar outputBuffer;
  std::istream in(&inputBuffer);
  std::ostream out(&outputBuffer);
  // The menu starts with the queue as if created, every slot 0.
  Recorder recorder{&inputBuffer, &outputBuffer, &run.steps, TOura{}};
  run.status = runTestMenu(in, out, recordStep, &recorder);
  run.output = outputBuffer.str();

  // The last round: read its number again, with the menu's own reader, to
  // tell an ending choice from the end of input.
  const std::size_t lastBegin = run.steps.empty() ? 0 : run.steps.back().inputEnd;
  std::istringstream rest{std::string(input.substr(lastBegin))};
  std::int32_t ending = 0;
  if (readDecimal(rest, &ending) == 1) run.endingChoice = ending;
  run.steps.push_back({ending, lastBegin, inputBuffer.consumed(),
                       run.steps.empty() ? 0 : run.steps.back().outputEnd, run.output.size(),
                       recorder.queue, recorder.queue});
  markUnwrittenSlots(&run);
  return run;
}

int elementCount(const TOura& queue) { return (queue.rear - queue.front + QSIZE) % QSIZE; }
