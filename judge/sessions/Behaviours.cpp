#include "sessions/Behaviours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "StreamText.h"

namespace {

struct Named {
  const char* id;
  const char* meaning;
};

// In Behaviour's order.
constexpr Named kNamed[kBehaviourCount] = {
    {"create", "creates the queue (choice 0)"},
    {"empty-test", "tests whether the queue is empty (choice 1)"},
    {"full-test", "tests whether the queue is full (choice 2)"},
    {"insert", "inserts into a queue with room (choice 3)"},
    {"insert-full", "refuses an insert into a full queue (choice 3)"},
    {"remove", "removes the oldest element (choice 4)"},
    {"remove-empty", "refuses a removal from an empty queue (choice 4)"},
    {"wrap-around", "moves rear or front from slot 4 round to slot 0"},
    {"print-queue", "prints the queue in order (choice 5)"},
    {"print-array", "prints the whole array (choice 6)"},
    {"bad-choice", "answers a choice that is no number"},
    {"bad-element", "answers an element that is no number, and reads its text as the next choice"},
    {"prompt", "prompts for each choice"},
    {"layout", "reads blank lines, blanks, several numbers a line and CRLF line ends"},
    {"end", "ends on a choice outside 0 to 6, with exit status 0 and nothing on standard error"},
};

// White space other than the line end.
bool blank(char c) { return c != '\n' && isWhiteSpace(c); }

// Input laid out other than one number a line: a blank, a tab or a
// carriage return anywhere in the round, or a line with nothing on it (the
// byte before the round counts, for a blank line that starts it).
bool laidOutUnusually(std::string_view input, ByteSpan span) {
  const std::size_t begin = span.begin > 0 ? span.begin - 1 : 0;
  bool lineEmptySoFar = span.begin == 0;
  for (std::size_t i = begin; i < span.end && i < input.size(); ++i) {
    const char c = input[i];
    if (blank(c) && i >= span.begin) return true;
    if (c == '\n') {
      if (lineEmptySoFar && i >= span.begin) return true;
      lineEmptySoFar = true;
    } else {
      lineEmptySoFar = false;
    }
  }
  return false;
}

}  // namespace

const char* behaviourId(Behaviour behaviour) { return kNamed[static_cast<int>(behaviour)].id; }

const char* behaviourMeaning(Behaviour behaviour) {
  return kNamed[static_cast<int>(behaviour)].meaning;
}

std::optional<Behaviour> behaviourNamed(std::string_view id) {
  for (std::size_t b = 0; b < kBehaviourCount; ++b)
    if (id == kNamed[b].id) return static_cast<Behaviour>(b);
  return std::nullopt;
}

Weights defaultWeights() {
  Weights weights;
  weights.fill(1);
  return weights;
}

Weights readWeights(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read the weights file " + path);
  Weights weights = defaultWeights();
  int number = 0;
  for (std::string line; std::getline(file, line);) {
    ++number;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const std::size_t idBegin = line.find_first_not_of(" \t\r");
    if (idBegin == std::string::npos) continue;
    const std::size_t idEnd = line.find_first_of(" \t", idBegin);
    const std::string id = line.substr(idBegin, idEnd - idBegin);
    const std::optional<Behaviour> behaviour = behaviourNamed(id);
    std::string problem = where;
    if (!behaviour) throw std::runtime_error(problem.append("no behaviour is called ").append(id));
    const std::string rest = idEnd == std::string::npos ? "" : line.substr(idEnd);
    char* end = nullptr;
    const double weight = std::strtod(rest.c_str(), &end);
    const std::string after = end == nullptr ? "" : std::string(end);
    if (end == rest.c_str() || after.find_first_not_of(" \t\r") != std::string::npos ||
        !std::isfinite(weight) || weight < 0 || weight > 1e6 ||
        std::fabs(weight * 100 - std::round(weight * 100)) > 1e-6)
      throw std::runtime_error(
          problem
              .append("a weight is a number from 0 to 1000000, with two decimals at most, as in \"")
              .append(id)
              .append(" 2.5\""));
    weights[static_cast<std::size_t>(*behaviour)] = weight;
  }
  return weights;
}

std::string formatScore(double score) {
  // Two decimals at most, and none that are 0: weights are marks.
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", std::round(score * 100) / 100);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown == "-0" ? "0" : shown;
}

Behaviour behaviourOfRound(const ReferenceRun& run, std::size_t round) {
  const ReferenceStep& step = run.steps[round];
  switch (step.outcome) {
    case RoundOutcome::kCreated:
      return Behaviour::kCreate;
    case RoundOutcome::kAnsweredEmpty:
      return Behaviour::kEmptyTest;
    case RoundOutcome::kAnsweredFull:
      return Behaviour::kFullTest;
    case RoundOutcome::kInserted:
      return step.before.rear == QSIZE - 1 ? Behaviour::kWrapAround : Behaviour::kInsert;
    case RoundOutcome::kRefusedFull:
      return Behaviour::kInsertFull;
    case RoundOutcome::kElementNotANumber:
      return Behaviour::kBadElement;
    case RoundOutcome::kRemoved:
      return step.before.front == QSIZE - 1 ? Behaviour::kWrapAround : Behaviour::kRemove;
    case RoundOutcome::kNothingToRemove:
      return Behaviour::kRemoveEmpty;
    case RoundOutcome::kPrintedInOrder:
      return Behaviour::kPrintQueue;
    case RoundOutcome::kPrintedArray:
      return Behaviour::kPrintArray;
    case RoundOutcome::kChoiceNotANumber:
      return Behaviour::kBadChoice;
    default:
      return Behaviour::kEnd;
  }
}

bool readsTextOfBadElement(const ReferenceRun& run, std::size_t round) {
  const ReferenceStep& step = run.steps[round];
  return step.outcome == RoundOutcome::kChoiceNotANumber && round > 0 &&
         run.steps[round - 1].outcome == RoundOutcome::kElementNotANumber &&
         run.steps[round - 1].unread.begin == step.unread.begin;
}

bool unusualLayout(const ReferenceRun& run, std::string_view input, std::size_t round) {
  const ReferenceStep& step = run.steps[round];
  if (step.outcome == RoundOutcome::kEndingChoice || step.outcome == RoundOutcome::kInputEnded)
    return false;
  return laidOutUnusually(input, step.input);
}

std::vector<Behaviour> behavioursOfRound(const ReferenceRun& run, std::string_view input,
                                         std::size_t round) {
  std::vector<Behaviour> behaviours{behaviourOfRound(run, round)};
  if (run.steps[round].outcome == RoundOutcome::kChoiceNotANumber)
    behaviours.push_back(Behaviour::kEmptyTest);
  if (readsTextOfBadElement(run, round)) behaviours.push_back(Behaviour::kBadElement);
  if (unusualLayout(run, input, round)) behaviours.push_back(Behaviour::kLayout);
  return behaviours;
}

std::array<bool, kBehaviourCount> behavioursTried(const ReferenceRun& run, std::string_view input) {
  std::array<bool, kBehaviourCount> tried{};
  for (std::size_t round = 0; round < run.steps.size(); ++round) {
    for (const Behaviour behaviour : behavioursOfRound(run, input, round))
      tried[static_cast<std::size_t>(behaviour)] = true;
  }
  tried[static_cast<std::size_t>(Behaviour::kPrompt)] = true;
  tried[static_cast<std::size_t>(Behaviour::kEnd)] = true;
  return tried;
}

std::optional<PlainSession> plainLayout(const ReferenceRun& run, std::string_view input) {
  std::string plain;
  for (const ReferenceStep& step : run.steps) {
    const std::string_view text =
        input.substr(step.input.begin, std::min(step.input.end, input.size()) - step.input.begin);
    std::size_t i = 0;
    while (i < text.size() && isWhiteSpace(text[i])) ++i;
    if (i > 0 && !plain.empty() && plain.back() != '\n') plain += '\n';
    while (i < text.size()) {
      if (!isWhiteSpace(text[i])) {
        plain += text[i++];
        continue;
      }
      while (i < text.size() && isWhiteSpace(text[i])) ++i;
      plain += '\n';
    }
  }
  ReferenceRun again = runReference(plain);
  if (again.output != run.output || again.steps.size() != run.steps.size()) return std::nullopt;
  for (std::size_t round = 0; round < run.steps.size(); ++round) {
    const ReferenceStep& a = run.steps[round];
    const ReferenceStep& b = again.steps[round];
    if (a.outcome != b.outcome || a.choice != b.choice || a.element != b.element ||
        a.output.begin != b.output.begin || a.output.end != b.output.end)
      return std::nullopt;
  }
  return PlainSession{std::move(plain), std::move(again)};
}
