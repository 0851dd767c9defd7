#include "Explain.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "Coverage.h"
#include "StreamText.h"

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

}  // namespace

Difference firstDifference(const ReferenceRun& expected, std::string_view actualOutput) {
  const std::string& want = expected.output;
  std::size_t offset = 0;
  while (offset < want.size() && offset < actualOutput.size() &&
         want[offset] == actualOutput[offset])
    ++offset;
  // The round whose output holds that byte; the last when only the status
  // differs or their output goes on past the end.
  std::size_t step = 1;
  while (step < expected.steps.size() && expected.steps[step - 1].outputEnd <= offset) ++step;
  return {step, offset};
}

std::string visible(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n')
      text += "\\n";
    else if (c == '\r')
      text += "\\r";
    else if (c == '\t')
      text += "\\t";
    else if (c == '\\')
      text += "\\\\";
    else if (c == '"')
      text += "\\\"";
    else if (byte >= 0x20 && byte < 0x7f)
      text += c;
    else
      text += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
  }
  return text;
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
                           std::string_view actualOutput, const std::string& how) {
  std::ostringstream text;
  const Difference difference = firstDifference(expected, actualOutput);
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
  for (std::size_t index = 0; index < difference.step && index < expected.steps.size(); ++index) {
    const ReferenceStep& step = expected.steps[index];
    const bool last = index + 1 == difference.step;
    text << "  " << index + 1 << ". after " << typed(input, step) << ", " << situation(step.before)
         << ", the reference " << referenceDid(expected, step);
    if (!last) {
      text << "; so does your program.\n";
      continue;
    }
    const std::string_view want = stepOutput(expected, step);
    const std::size_t from = std::min(step.outputBegin, actualOutput.size());
    std::string_view got = actualOutput.substr(from);
    // Their answer to this round: up to their next prompt, or 200 bytes.
    const std::size_t nextPrompt = got.find("epilogh 0-6:", difference.offset - from + 1);
    got = got.substr(0, std::min<std::size_t>(nextPrompt, 200));
    const bool outputDiffers =
        difference.offset < expected.output.size() || difference.offset < actualOutput.size();
    if (outputDiffers) {
      const std::string_view prompt = "epilogh 0-6:";
      const std::string_view answer =
          got.substr(0, prompt.size()) == prompt ? got.substr(prompt.size()) : got;
      text << "; your program " << programDid(answer) << ".\n";
      const std::string before = visible(want.substr(0, difference.offset - step.outputBegin));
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
  if (!how.empty()) text << "Then: " << how << ".\n";
  return text.str();
}
