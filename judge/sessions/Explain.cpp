#include "sessions/Explain.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

#include "Quoting.h"
#include "TestQueueMenu.h"
#include "sessions/Coverage.h"
#include "sessions/RoundsRead.h"

namespace {

std::string_view stepOutput(const ReferenceRun& run, const ReferenceStep& step) {
  return std::string_view(run.output)
      .substr(step.output.begin, step.output.end - step.output.begin);
}

// The step's input as the words typed: "`3` `7`".
std::string typed(std::string_view input, const ReferenceStep& step) {
  std::istringstream words{
      std::string(input.substr(step.input.begin, step.input.end - step.input.begin))};
  std::string all;
  for (std::string word; words >> word;) all += (all.empty() ? "`" : " `") + visible(word) + "`";
  return all.empty() ? "nothing more" : all;
}

// What the reference did in this round.
std::string referenceDid(const ReferenceStep& step) {
  const std::string element = elementText(step.element);
  switch (step.outcome) {
    case RoundOutcome::kEndingChoice:
      return "ends the session on the choice " + std::to_string(step.choice);
    case RoundOutcome::kInputEnded:
      return "meets the end of input and ends the session";
    case RoundOutcome::kChoiceNotANumber:
      return "says the choice is not a number, then answers the empty test: " +
             std::string(step.answer ? "says the queue is empty" : "says the queue is not empty");
    case RoundOutcome::kCreated:
      return "creates the queue (front and rear go to 0; the slots keep their values)";
    case RoundOutcome::kAnsweredEmpty:
      return step.answer ? "says the queue is empty" : "says the queue is not empty";
    case RoundOutcome::kAnsweredFull:
      return step.answer ? "says the queue is full" : "says the queue is not full";
    case RoundOutcome::kElementNotANumber:
      return "finds no element to read (the text there is not a number) and changes nothing";
    case RoundOutcome::kInserted:
      return "inserts " + element + " into slot " + std::to_string(step.before.rear) +
             ", and rear moves to slot " + std::to_string(step.after.rear);
    case RoundOutcome::kRefusedFull:
      return "says the queue is full and does not insert " + element;
    case RoundOutcome::kRemoved:
      return "removes " + element + " from slot " + std::to_string(step.before.front) +
             ", and front moves to slot " + std::to_string(step.after.front);
    case RoundOutcome::kNothingToRemove:
      return "says the queue is empty and removes nothing";
    case RoundOutcome::kPrintedInOrder:
      return "prints the queue in order" + std::string(elementCount(step.before) == 0
                                                           ? ": nothing at all, the queue is empty"
                                                           : "");
    case RoundOutcome::kPrintedArray:
      return "prints all five slots";
  }
  return "answers";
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
    while (step + 1 < steps.size() && steps[step].output.end <= at) {
      ++step;
      previousBegin = stepBegin;
      stepBegin = theirs - (at - steps[step].output.begin);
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
  if (!same && step > 0 && at == steps[step].output.begin && theirs < actualOutput.size()) {
    const std::string_view next =
        std::string_view(want).substr(at, steps[step].output.end - steps[step].output.begin);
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
  for (int slot = 0; slot < QSIZE; ++slot) text += " " + elementText(queue.array[slot]);
  return text + ")";
}

namespace {

// The round where the outputs part, told: what was due, what came, and the
// queue before and after it.
void tellPartingRound(std::ostream& text, const ReferenceRun& expected, const ReferenceStep& step,
                      std::string_view actualOutput, const Difference& difference, bool cutShort) {
  const std::string_view want = stepOutput(expected, step);
  const std::size_t from = difference.actualStepBegin;
  std::string_view got = actualOutput.substr(from);
  // Their answer to this round: up to their next prompt, or 200 bytes.
  const std::string_view prompt = menu_text::kPrompt;
  const std::size_t nextPrompt = got.find(prompt, difference.actualOffset - from + 1);
  got = got.substr(0, std::min<std::size_t>(nextPrompt, 200));
  if (cutShort) {
    text << "; of your program's answer, "
         << (got.empty() ? "nothing arrived" : "only \"" + visible(got) + "\" arrived") << ".\n";
    return;
  }
  if (!difference.same) {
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

}  // namespace

std::string explainFailure(std::string_view input, const ReferenceRun& expected,
                           std::string_view actualOutput, const std::string& how, bool strict,
                           bool killed) {
  std::ostringstream text;
  const Difference difference = firstDifference(expected, actualOutput, strict);
  // Killed with all it wrote right so far: it did not answer wrong, it
  // stopped, and what it held in a buffer went with it.
  const bool cutShort =
      killed && !difference.same && difference.actualOffset == actualOutput.size();
  text << "The smallest session that shows it:\n" << quotedLines(input);
  if (input.empty()) text << "  (no input at all)\n";
  text << "Round by round:\n";
  // A program that was stopped is shown the whole session: where its output
  // stops need not be where it stopped.
  const std::size_t rounds = cutShort ? expected.steps.size() : difference.step;
  for (std::size_t index = 0; index < rounds && index < expected.steps.size(); ++index) {
    const ReferenceStep& step = expected.steps[index];
    text << "  " << index + 1 << ". after " << typed(input, step) << ", " << situation(step.before)
         << ", the reference " << referenceDid(step);
    if (index + 1 > difference.step)
      text << "; of your program's answer, nothing arrived.\n";
    else if (index + 1 < difference.step)
      text << "; so does your program.\n";
    else
      tellPartingRound(text, expected, step, actualOutput, difference, cutShort);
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

std::string howCharged(const Charge& charge) {
  std::ostringstream text;
  switch (charge.reason) {
    case ChargeReason::kQueue:
      text << "after round " << charge.round
           << (charge.marker != 0 ? ", and an insert of " + std::to_string(charge.marker)
                                  : std::string())
           << ", your queue ";
      if (charge.evidence)
        text << probeVerb(charge.evidence->probe) << " as \"" << visible(charge.evidence->actual)
             << "\" where the reference's " << probeVerb(charge.evidence->probe) << " as \""
             << visible(charge.evidence->expected) << "\"";
      else
        text << "no longer answers as the reference's";
      text << ": this round left it out of step, and later rounds show it.";
      break;
    case ChargeReason::kStopped:
      text << "the session cut just after round " << charge.round << " and ended there "
           << (charge.detail.empty() ? "does not end by itself" : "ends so: " + charge.detail)
           << (charge.round > 1 ? "; cut one round earlier, it ends by itself." : ".");
      break;
    default:
      break;
  }
  return text.str();
}

std::string explainCharge(std::string_view input, const ReferenceRun& expected,
                          std::string_view actualOutput, const Charge& charge, bool strict) {
  std::ostringstream text;
  text << "The smallest session that shows it:\n" << quotedLines(input);
  if (input.empty()) text << "  (no input at all)\n";
  const RoundsRead read = readRounds(expected, actualOutput, strict);
  if (charge.reason == ChargeReason::kPrompt)
    text << "Before each choice your program prompts \"" << visible(read.prompt)
         << "\", where the reference prompts \"" << visible(menu_text::kPrompt) << "\".\n";
  text << "Round by round:\n";
  const std::size_t charged = std::min(charge.round, expected.steps.size());
  for (std::size_t index = 0; index < charged; ++index) {
    const ReferenceStep& step = expected.steps[index];
    const RoundRead& got = read.rounds[index];
    text << "  " << index + 1 << ". after " << typed(input, step) << ", " << situation(step.before)
         << ", the reference " << referenceDid(step);
    if (index + 1 < charged || charge.reason == ChargeReason::kPrompt) {
      text << (got.right ? "; so does your program.\n" : "; your program answers otherwise.\n");
      continue;
    }
    switch (charge.reason) {
      case ChargeReason::kAnswer: {
        // The whole round, prompt and answer, as each wrote it.
        const std::string_view want = stepOutput(expected, step);
        const std::string theirs =
            got.arrived ? std::string(read.prompt) + std::string(got.answer) : std::string();
        text << "; your program " << (got.arrived ? programDid(got.answer) : "writes nothing")
             << ".\n     expected: \"" << visible(want) << "\"\n     actual:   \""
             << visible(theirs) << "\"" << (theirs.empty() ? " (nothing)" : "") << "\n";
        std::size_t same = 0;
        while (same < want.size() && same < theirs.size() && want[same] == theirs[same]) ++same;
        text << "               "
             << std::string(visible(std::string_view(theirs).substr(0, same)).size() + 1, ' ')
             << "^ the first byte that differs\n";
        break;
      }
      case ChargeReason::kQueue:
        text << (got.right ? "; so does your program" : "")
             << ".\n     Charged here: " << howCharged(charge) << "\n";
        break;
      case ChargeReason::kStopped:
        text << ".\n     Charged here: " << howCharged(charge) << "\n";
        break;
      case ChargeReason::kEnd:
        text << (got.right ? "; so does your program.\n" : ".\n");
        text << "Then: " << charge.detail << ".\n";
        break;
      case ChargeReason::kPrompt:
        break;
    }
    if (charge.reason == ChargeReason::kAnswer || charge.reason == ChargeReason::kQueue) {
      text << "     queue before: " << describeQueue(step.before) << "\n";
      text << "     queue after:  " << describeQueue(step.after) << "\n";
    }
  }
  if (!strict && !expected.unwritten.empty())
    text << "A slot that no insert has written may print any integer in choice 6: the expected\n"
            "text shows the reference's 0 there, and any integer of yours passes.\n";
  return text.str();
}
