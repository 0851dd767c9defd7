#include "sessions/Mistake.h"

#include "Quoting.h"
#include "TestQueueMenu.h"
#include "sessions/RoundsRead.h"

namespace {

constexpr std::size_t kLongestQuoted = 48;  // bytes of an answer a name quotes

// An answer quoted for a name: made visible, cut short when long, and
// without its last line end unless that is what tells the answers apart.
std::string quoted(std::string text, bool lineEndTells) {
  if (text.empty()) return "nothing";
  if (text == "\n") return "an empty line";
  if (!lineEndTells && text.back() == '\n') text.pop_back();
  const bool cut = text.size() > kLongestQuoted;
  if (cut) text.resize(kLongestQuoted);
  return "\"" + visible(text) + (cut ? "...\"" : "\"");
}

std::string elements(int count) {
  return std::to_string(count) + (count == 1 ? " element" : " elements");
}

}  // namespace

Mistake answerMistake(const ReferenceRun& reference, const std::string& output, std::size_t round,
                      bool strict) {
  Mistake mistake;
  mistake.round = round;
  if (round == 0 || round > reference.steps.size()) return mistake;
  mistake.expected = std::string(referenceAnswer(reference, round - 1));
  mistake.actual = std::string(readRounds(reference, output, strict).rounds[round - 1].answer);
  return mistake;
}

Mistake mistakeOf(const Charge& charge, const ReferenceRun& reference, const std::string& output,
                  bool strict) {
  Mistake mistake;
  switch (charge.reason) {
    case ChargeReason::kAnswer:
      mistake = answerMistake(reference, output, charge.round, strict);
      break;
    case ChargeReason::kQueue:
      mistake.round = charge.round;
      if (charge.evidence) {
        mistake.probe = probeVerb(charge.evidence->probe);
        mistake.expected = charge.evidence->expected;
        mistake.actual = charge.evidence->actual;
      }
      break;
    case ChargeReason::kStopped:
      mistake.round = charge.round;
      if (charge.round >= 1 && charge.round <= reference.steps.size())
        mistake.expected = std::string(referenceAnswer(reference, charge.round - 1));
      mistake.actual = charge.detail;
      break;
    case ChargeReason::kPrompt:
      mistake.round = charge.round;
      mistake.expected = std::string(menu_text::kPrompt);
      mistake.actual = std::string(readRounds(reference, output, strict).prompt);
      break;
    case ChargeReason::kEnd:
      mistake.round = charge.round;
      mistake.actual = charge.detail;
      break;
  }
  mistake.reason = charge.reason;
  return mistake;
}

const char* reasonName(ChargeReason reason) {
  switch (reason) {
    case ChargeReason::kAnswer:
      return "answer";
    case ChargeReason::kQueue:
      return "queue";
    case ChargeReason::kStopped:
      return "stopped";
    case ChargeReason::kPrompt:
      return "prompt";
    case ChargeReason::kEnd:
      return "end";
  }
  return "answer";
}

std::string mistakeName(Behaviour behaviour, const Mistake& mistake,
                        const ReferenceRun& reference) {
  std::string name = std::string(behaviourId(behaviour)) + ": ";
  const bool inSession = mistake.round >= 1 && mistake.round <= reference.steps.size();
  const ReferenceStep* step = inSession ? &reference.steps[mistake.round - 1] : nullptr;
  const std::string before = step ? " at " + elements(elementCount(step->before)) : "";
  const auto endsLine = [](const std::string& text) {
    return !text.empty() && text.back() == '\n';
  };
  const bool lineEndTells = !mistake.expected.empty() && !mistake.actual.empty() &&
                            endsLine(mistake.expected) != endsLine(mistake.actual);
  const auto quote = [&](const std::string& text) { return quoted(text, lineEndTells); };
  const std::string due = ", where " + quote(mistake.expected) + " is due";
  switch (mistake.reason) {
    case ChargeReason::kAnswer:
      return name +
             (mistake.actual.empty() ? "answers nothing" : "answers " + quote(mistake.actual)) +
             before + due;
    case ChargeReason::kQueue:
      return name + "leaves the queue out of step" +
             (step ? " at " + elements(elementCount(step->after)) : "") + ": it then " +
             (mistake.probe.empty() ? "answers" : mistake.probe + " as") + " " +
             quote(mistake.actual) + due;
    case ChargeReason::kStopped:
      return name + (mistake.actual.empty() ? "does not end" : visible(mistake.actual)) + before;
    case ChargeReason::kPrompt:
      return name + "prompts " + quote(mistake.actual) + due;
    case ChargeReason::kEnd:
      return name + visible(mistake.actual);
  }
  return name;
}
