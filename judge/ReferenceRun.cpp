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
  return run;
}

int elementCount(const TOura& queue) { return (queue.rear - queue.front + QSIZE) % QSIZE; }
