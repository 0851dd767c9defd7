#include "sessions/Probes.h"

#include "StreamText.h"

namespace {

// The probes in Probe's order, a line each.
constexpr std::string_view kProbeInput = "6\n5\n1\n2\n";

std::size_t index(Probe probe) { return static_cast<std::size_t>(probe); }

// What each probe at a point answered right, from the probed run's reading.
std::array<bool, kProbeCount> rightAt(const RoundsRead& read, std::size_t first) {
  std::array<bool, kProbeCount> right{};
  for (std::size_t p = 0; p < kProbeCount; ++p)
    right[p] = first + p < read.rounds.size() && read.rounds[first + p].right;
  return right;
}

bool inStepBy(const std::array<bool, kProbeCount>& right, const ProbeTrust& trust) {
  const auto holds = [&](Probe probe) {
    return !trust.trusted[index(probe)] || right[index(probe)];
  };
  if (!holds(Probe::kPrintArray)) return false;
  if (trust.trusted[index(Probe::kPrintQueue)]) return right[index(Probe::kPrintQueue)];
  return holds(Probe::kEmptyTest) && holds(Probe::kFullTest);
}

// The session's ending, without the white space that would only make a
// blank line after text that ends in white space.
std::string endingAfter(const ReferenceRun& run, std::string_view input, std::string_view before) {
  std::string_view ending = input.substr(std::min(run.steps.back().input.begin, input.size()));
  if (!before.empty() && isWhiteSpace(before.back()))
    while (!ending.empty() && isWhiteSpace(ending.front())) ending.remove_prefix(1);
  return std::string(ending);
}

// The input of a session's first rounds rounds, ending in white space.
std::string firstRounds(const ReferenceRun& run, std::string_view input, std::size_t rounds) {
  std::string text(input.substr(0, std::min(run.steps[rounds - 1].input.end, input.size())));
  if (!text.empty() && !isWhiteSpace(text.back())) text += '\n';
  return text;
}

}  // namespace

std::string trustSession() {
  std::string input = "0\n" + std::string(kProbeInput);
  for (int element = 1; element < QSIZE; ++element)
    input += "3\n" + std::to_string(element) + "\n" + std::string(kProbeInput);
  return input + "9\n";
}

ProbeTrust trustFrom(const ReferenceRun& run, const RoundsRead& read) {
  ProbeTrust trust;
  const auto trusted = [&](Probe probe) -> bool& { return trust.trusted[index(probe)]; };
  // After create, then after each insert: a round, then its probes.
  for (std::size_t first = 1; first + kProbeCount <= run.steps.size(); first += kProbeCount + 1) {
    // Only a queue whose create and inserts were answered, each right or
    // only worded wrong, is surely the reference's.
    const std::size_t built = first - 1;
    if (built >= read.rounds.size()) break;
    const RoundRead& answered = read.rounds[built];
    if (!answered.right && (answered.answer.empty() || couldAnswer(run, built, answered.answer)))
      break;
    const std::array<bool, kProbeCount> right = rightAt(read, first);
    const bool arrayRight = right[index(Probe::kPrintArray)];
    const bool orderRight = right[index(Probe::kPrintQueue)];
    // Both printouts wrong: the queue itself went wrong, and tells nothing.
    if (!arrayRight && !orderRight && trusted(Probe::kPrintArray) && trusted(Probe::kPrintQueue))
      break;
    if (!arrayRight) trusted(Probe::kPrintArray) = false;
    if (!orderRight) trusted(Probe::kPrintQueue) = false;
    if (!orderRight && !arrayRight) continue;  // nothing shows what the tests should say
    for (const Probe test : {Probe::kEmptyTest, Probe::kFullTest})
      if (!right[index(test)]) trusted(test) = false;
  }
  return trust;
}

ProbedSession probedSession(const ReferenceRun& run, std::string_view input) {
  ProbedSession probed;
  const std::size_t rounds = run.steps.size();
  probed.probesAt.resize(rounds);
  std::size_t taken = 0;  // of input
  std::size_t probedRounds = 0;
  for (std::size_t point = 1; point < rounds; ++point) {
    if (!cutsAfter(run, input, point)) continue;
    const std::size_t end = run.steps[point - 1].input.end;
    probed.input.append(input.substr(taken, end - taken));
    taken = end;
    // The probes take lines of their own.
    if (input[end - 1] != '\n') probed.input += '\n';
    probed.input.append(kProbeInput.substr(0, kProbeInput.size() - 1));
    if (!isWhiteSpace(input[end])) probed.input += '\n';
    probed.probesAt[point] = point + probedRounds * kProbeCount;
    ++probedRounds;
  }
  probed.input.append(input.substr(taken));
  probed.run = runReference(probed.input);
  // Probes that did not run as probes are dropped.
  constexpr RoundOutcome kAnswers[kProbeCount] = {
      RoundOutcome::kPrintedArray, RoundOutcome::kPrintedInOrder, RoundOutcome::kAnsweredEmpty,
      RoundOutcome::kAnsweredFull};
  for (std::optional<std::size_t>& first : probed.probesAt)
    for (std::size_t p = 0; first && p < kProbeCount; ++p)
      if (*first + p >= probed.run.steps.size() ||
          probed.run.steps[*first + p].outcome != kAnswers[p])
        first.reset();
  return probed;
}

bool cutsAfter(const ReferenceRun& run, std::string_view input, std::size_t rounds) {
  if (rounds == 0 || rounds >= run.steps.size()) return false;
  const std::size_t end = run.steps[rounds - 1].input.end;
  if (end == 0 || end >= input.size()) return false;
  const bool leftText = run.steps[rounds - 1].outcome == RoundOutcome::kElementNotANumber;
  return isWhiteSpace(input[end]) || (!leftText && isWhiteSpace(input[end - 1]));
}

std::vector<bool> inStep(const ProbedSession& probed, const RoundsRead& read,
                         const ProbeTrust& trust) {
  std::vector<bool> inStep(probed.probesAt.size(), true);
  for (std::size_t point = 1; point < inStep.size(); ++point)
    inStep[point] = probed.probesAt[point] ? inStepBy(rightAt(read, *probed.probesAt[point]), trust)
                                           : inStep[point - 1];
  return inStep;
}

std::optional<ProbeEvidence> evidenceAt(const ProbedSession& probed, const RoundsRead& read,
                                        const ProbeTrust& trust, std::size_t point) {
  if (point >= probed.probesAt.size() || !probed.probesAt[point]) return std::nullopt;
  const std::size_t first = *probed.probesAt[point];
  for (const Probe probe :
       {Probe::kPrintQueue, Probe::kPrintArray, Probe::kEmptyTest, Probe::kFullTest}) {
    const std::size_t round = first + index(probe);
    if (!trust.trusted[index(probe)] || round >= read.rounds.size() || read.rounds[round].right)
      continue;
    return ProbeEvidence{probe, std::string(referenceAnswer(probed.run, round)),
                         std::string(read.rounds[round].answer)};
  }
  return std::nullopt;
}

const char* probeVerb(Probe probe) {
  switch (probe) {
    case Probe::kPrintArray:
      return "prints its array";
    case Probe::kPrintQueue:
      return "prints in order";
    case Probe::kEmptyTest:
      return "answers the empty test";
    case Probe::kFullTest:
      return "answers the full test";
  }
  return "answers";
}

std::string cutSession(const ReferenceRun& run, std::string_view input, std::size_t rounds) {
  if (rounds + 1 >= run.steps.size()) return std::string(input);
  const std::string before = firstRounds(run, input, rounds);
  return before + endingAfter(run, input, before);
}

std::string markerSession(const ReferenceRun& run, std::string_view input, std::size_t rounds,
                          int marker) {
  const std::string before =
      firstRounds(run, input, rounds) + "3\n" + std::to_string(marker) + "\n6\n";
  return before + endingAfter(run, input, before);
}
