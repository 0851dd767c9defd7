// The menu in a web page, as a WebAssembly module with a C interface for the
// page's script.
//
// The page sends whole lines and never an end of input. The menu's output is
// a function of its input alone, so each call runs the menu anew over all
// the lines sent so far, up to the point where the program would wait for
// more: what it has written by then is the page's output, and the queue as
// it stood after each choice is what the page draws.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "TestQueueMenu.h"
#include "ch6_QArray1.h"

namespace {

// The queue after one choice, laid out for the page to read as 32-bit
// integers (testqueue.js names the fields in the same order).
struct ChoiceStep {
  std::int32_t choice;
  std::int32_t front;
  std::int32_t rear;
  std::int32_t count;         // elements in the queue
  std::int32_t empty;         // OuraKeni
  std::int32_t full;          // GematiOura
  std::int32_t inQueueSlots;  // bit i set: slot i holds an element of the queue
  TSoura slots[QSIZE];        // every slot, in index order
  TSoura elements[QSIZE];     // the first count of them: the queue, oldest first
};

// One run of the menu over the input sent so far.
struct SessionRun {
  std::string input;              // every byte sent, written by the page
  std::ostringstream output;      // what the menu writes
  std::size_t outputAtWait = 0;   // how much of it was written before the wait
  bool waiting = false;           // the input ran out: the program waits for more
  std::vector<ChoiceStep> steps;  // the queue after each choice before the wait
  std::string visibleOutput;      // the output up to the wait
};

// The page's one session. A module instance serves one page, and the C
// interface below has no handle to carry one around.
SessionRun run;

// The input sent so far. Where it runs out the program would wait: the run
// notes how much it had written by then, and anything the menu does after
// that (it takes the end for an end of input) is no part of the page's view.
class SentInput : public std::streambuf {
 public:
  explicit SentInput(std::string& bytes) {
    setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
  }

 protected:
  int_type underflow() override {
    if (!run.waiting) {
      run.waiting = true;
      run.outputAtWait = static_cast<std::size_t>(run.output.tellp());
    }
    return traits_type::eof();
  }
};

ChoiceStep stepOf(std::int32_t choice, const TOura& queue) {
  ChoiceStep step{choice, queue.front, queue.rear, 0, OuraKeni(queue), GematiOura(queue),
                  0,      {},          {}};
  for (int i = 0; i < QSIZE; ++i) step.slots[i] = queue.array[i];
  // The elements are the slots from front up to, not including, rear.
  for (std::int32_t index = queue.front; index != queue.rear; index = (index + 1) % QSIZE) {
    step.inQueueSlots |= 1 << index;
    step.elements[step.count++] = queue.array[index];
  }
  return step;
}

void recordStep(void*, std::int32_t choice, const TOura* queue) {
  if (!run.waiting) run.steps.push_back(stepOf(choice, *queue));
}

}  // namespace

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

// Room for size bytes of input, for the page to fill before tq_run.
EXPORT(tq_input) char* tq_input(std::size_t size) {
  run.input.resize(size);
  return run.input.data();
}

// Runs the menu over the input. Returns 1 when the session ended (a choice
// outside 0 to 6), 0 when the program waits for more input.
EXPORT(tq_run) int tq_run() {
  run.output.str("");
  run.output.clear();
  run.waiting = false;
  run.outputAtWait = 0;
  run.steps.clear();
  SentInput buffer(run.input);
  std::istream in(&buffer);
  runTestMenu(in, run.output, recordStep, nullptr);
  run.visibleOutput = run.output.str();
  if (run.waiting) run.visibleOutput.resize(run.outputAtWait);
  return run.waiting ? 0 : 1;
}

EXPORT(tq_output) const char* tq_output() { return run.visibleOutput.data(); }
EXPORT(tq_output_size) std::size_t tq_output_size() { return run.visibleOutput.size(); }

EXPORT(tq_steps) const ChoiceStep* tq_steps() { return run.steps.data(); }
EXPORT(tq_step_count) std::size_t tq_step_count() { return run.steps.size(); }
EXPORT(tq_step_fields) std::size_t tq_step_fields() {
  return sizeof(ChoiceStep) / sizeof(std::int32_t);
}
