#include "Explain.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sstream>
#include <vector>

#include "Coverage.h"
#include "StreamText.h"
#include "Visible.h"

namespace {

std::string_view stepOutput(const ReferenceRun& run, const ReferenceStep& step) {
  return std::string_view(run.output).substr(step.outputBegin, step.outputEnd - step.outputBegin);
}

// The step's input as the words typed: "`3` `7`".
std::string typed(std::string_view input, const ReferenceStep& step) {
  std::istringstream words{
      std::string(input.substr(step.inputBegin, step.inputEnd - step.inputBegin))};
  std::string all;
  for (std::string word; words >> word;) all += (all.empty() ? "`" : " `") + visible(word) + "`";
  return all.empty() ? "nothing more" : all;
}

// The element a choice 3 read, as its answer shows it.
std::string elementRead(std::string_view output) {
  const std::string_view prompt = "Read input:";
  const std::size_t at = output.find(prompt);
  if (at == std::string_view::npos) return "it";
  std::istringstream rest{std::string(output.substr(at + prompt.size()))};
  std::int32_t value = 0;
  return readDecimal(rest, &value) == 1 ? std::to_string(value) : "it";
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// What the reference did in this round.
std::string referenceDid(const ReferenceRun& run, const ReferenceStep& step) {
  const std::string_view output = stepOutput(run, step);
  if (&step == &run.steps.back())
    return run.endingChoice ? "ends the session on the choice " + std::to_string(*run.endingChoice)
                            : "meets the end of input and ends the session";
  std::string did;
  if (contains(output, "not integer input i="))
    did = "says the choice is not a number, then answers the empty test: ";
  switch (step.choice) {
    case 0:
      return did + "creates the queue (front and rear go to 0; the slots keep their values)";
    case 1:
      return did + (elementCount(step.before) == 0 ? "says the queue is empty"
                                                   : "says the queue is not empty");
    case 2:
      return did + (elementCount(step.before) == QSIZE - 1 ? "says the queue is full"
                                                           : "says the queue is not full");
    case 3:
      if (contains(output, "no input is read"))
        return "finds no element to read (the text there is not a number) and changes nothing";
      if (step.after.rear != step.before.rear)
        return "inserts " + elementRead(output) + " into slot " + std::to_string(step.before.rear) +
               ", and rear moves to slot " + std::to_string(step.after.rear);
      return "says the queue is full and does not insert " + elementRead(output);
    case 4:
      if (step.after.front != step.before.front)
        return "removes " + std::to_string(step.before.array[step.before.front]) + " from slot " +
               std::to_string(step.before.front) + ", and front moves to slot " +
               std::to_string(step.after.front);
      return "says the queue is empty and removes nothing";
    case 5:
      return "prints the queue in order" + std::string(elementCount(step.before) == 0
                                                           ? ": nothing at all, the queue is empty"
                                                           : "");
    case 6:
      return "prints all five slots";
    default:
      return "answers";
  }
}

// What the program did instead, from the answers it wrote.
std::string programDid(std::string_view actual) {
  if (actual.empty()) return "writes nothing";
  std::string did;
  for (const Answer* answer : answersIn(actual)) {
    if (std::string_view(answer->id) == "read-input") continue;
    did += (did.empty() ? "" : ", then ") + std::string(answer->meaning);
  }
  return did.empty() ? "writes \"" + visible(actual.substr(0, 60)) + "\"" : did;
}

// How the queue looked before a round, as a learner would put it.
std::string situation(const TOura& queue) {
  const int count = elementCount(queue);
  return "with the queue holding " + std::to_string(count) +
         (count == 1 ? " element" : " elements") + ", front at slot " +
         std::to_string(queue.front) + " and rear at slot " + std::to_string(queue.rear);
}

// The length of an element's text at the start of text, as the element
// module writes one ("%d": an optional minus, then digits with no leading
// zero, within 32 bits), or 0 when none is there.
std::size_t elementTextAt(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return 0;
  const auto length = static_cast<std::size_t>(end - text.data());
  // Its own form alone: "007" and "-0" read as numbers, but are none.
  return std::to_string(value) == text.substr(0, length) ? length : 0;
}

// The most bytes too many that are taken for the end of a round's answer.
constexpr std::size_t kMostExtraBytes = 64;

}  // namespace

Difference firstDifference(const ReferenceRun& expected, std::string_view actualOutput,
                           bool strict) {
  const std::string& want = expected.output;
  const std::vector<ReferenceStep>& steps = expected.steps;
  std::size_t at = 0;      // in want
  std::size_t theirs = 0;  // in actualOutput
  std::size_t free = 0;    // the next unwritten slot
  std::size_t step = 0;    // the round whose output holds want[at]
  std::size_t stepBegin = 0;
  std::size_t previousBegin = 0;  // where the program's output for the round before began
  // Keeps step on the round that holds want[at]; the last one past the end.
  const auto follow = [&] {
    while (step + 1 < steps.size() && steps[step].outputEnd <= at) {
      ++step;
      previousBegin = stepBegin;
      stepBegin = theirs - (at - steps[step].outputBegin);
    }
  };
  for (;;) {
    follow();
    if (!strict && free < expected.unwritten.size() && expected.unwritten[free].offset == at) {
      const std::size_t length = elementTextAt(actualOutput.substr(theirs));
      if (length == 0) break;
      at += expected.unwritten[free++].length;
      theirs += length;
      continue;
    }
    if (at == want.size() || theirs == actualOutput.size() || want[at] != actualOutput[theirs])
      break;
    ++at;
    ++theirs;
  }
  follow();
  const bool same = at == want.size() && theirs == actualOutput.size();
  // Bytes too many at the end of a round show up at the first byte of the
  // next: when a few bytes more and then the whole of the next round's
  // answer follow there, they are the round before's.
  if (!same && step > 0 && at == steps[step].outputBegin && theirs < actualOutput.size()) {
    const std::string_view next =
        std::string_view(want).substr(at, steps[step].outputEnd - steps[step].outputBegin);
    const std::size_t extra = actualOutput.substr(theirs, kMostExtraBytes + next.size()).find(next);
    if (!next.empty() && extra != std::string_view::npos && extra > 0)
      return {false, step, at, theirs, std::min(previousBegin, actualOutput.size())};
  }
  return {same, step + 1, at, theirs, std::min(stepBegin, actualOutput.size())};
}

std::string describeQueue(const TOura& queue) {
  const int count = elementCount(queue);
  std::string text = "front " + std::to_string(queue.front) + ", rear " +
                     std::to_string(queue.rear) + ", " + std::to_string(count) +
                     (count == 1 ? " element" : " elements") + " (slots";
  for (int slot = 0; slot < QSIZE; ++slot) text += " " + std::to_string(queue.array[slot]);
  return text + ")";
}

std::string explainFailure(std::string_view input, const ReferenceRun& expected,
                           std::string_view actualOutput, const std::string& how, bool strict,
                           bool killed) {
  std::ostringstream text;
  const Difference difference = firstDifference(expected, actualOutput, strict);
  // Killed with all it wrote right so far: it did not answer wrong, it
  // stopped, and what it held in a buffer went with it.
  const bool cutShort =
      killed && !difference.same && difference.actualOffset == actualOutput.size();
  text << "The smallest session that shows it:\n";
  std::size_t begin = 0;
  while (begin < input.size()) {
    const std::size_t end = input.find('\n', begin);
    const std::size_t next = end == std::string_view::npos ? input.size() : end + 1;
    text << "  | " << visible(input.substr(begin, next - begin)) << "\n";
    begin = next;
  }
  if (input.empty()) text << "  (no input at all)\n";
  text << "Round by round:\n";
  // A program that was stopped is shown the whole session: where its output
  // stops need not be where it stopped.
  const std::size_t rounds = cutShort ? expected.steps.size() : difference.step;
  for (std::size_t index = 0; index < rounds && index < expected.steps.size(); ++index) {
    const ReferenceStep& step = expected.steps[index];
    const bool last = index + 1 == difference.step;
    text << "  " << index + 1 << ". after " << typed(input, step) << ", " << situation(step.before)
         << ", the reference " << referenceDid(expected, step);
    if (index + 1 > difference.step) {
      text << "; of your program's answer, nothing arrived.\n";
      continue;
    }
    if (!last) {
      text << "; so does your program.\n";
      continue;
    }
    const std::string_view want = stepOutput(expected, step);
    const std::size_t from = difference.actualStepBegin;
    std::string_view got = actualOutput.substr(from);
    // Their answer to this round: up to their next prompt, or 200 bytes.
    const std::size_t nextPrompt = got.find("epilogh 0-6:", difference.actualOffset - from + 1);
    got = got.substr(0, std::min<std::size_t>(nextPrompt, 200));
    if (cutShort) {
      text << "; of your program's answer, "
           << (got.empty() ? "nothing arrived" : "only \"" + visible(got) + "\" arrived") << ".\n";
      continue;
    }
    if (!difference.same) {
      const std::string_view prompt = "epilogh 0-6:";
      const std::string_view answer =
          got.substr(0, prompt.size()) == prompt ? got.substr(prompt.size()) : got;
      text << "; your program " << programDid(answer) << ".\n";
      const std::string before = visible(got.substr(0, difference.actualOffset - from));
      text << "     expected: \"" << visible(want) << "\"\n";
      text << "     actual:   \"" << visible(got) << "\"" << (got.empty() ? " (nothing)" : "")
           << "\n";
      text << "               " << std::string(before.size() + 1, ' ')
           << "^ the first byte that differs\n";
    } else {
      text << "; your program writes the same.\n";
    }
    text << "     queue before: " << describeQueue(step.before) << "\n";
    text << "     queue after:  " << describeQueue(step.after) << "\n";
  }
  if (!strict && !expected.unwritten.empty())
    text << "A slot that no insert has written may print any integer in choice 6: the expected\n"
            "text shows the reference's 0 there, and any integer of yours passes.\n";
  if (!how.empty()) text << "Then: " << how << ".\n";
  if (cutShort)
    text << "What your program wrote up to then was right. If it wrote more, that was held in a\n"
            "buffer and lost when it was stopped: flush standard output after each answer\n"
            "(fflush(stdout) in C, flush=True in Python) to see how far it really got.\n";
  return text.str();
}
