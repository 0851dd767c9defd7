#include "sessions/RoundsRead.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "TestQueueMenu.h"

namespace {

constexpr std::string_view kPrompt = menu_text::kPrompt;

// The longest prompt of a program's own that is still taken for one.
constexpr std::size_t kMostPromptBytes = kPrompt.size() + 16;

// How often needle stands in text, without overlaps.
std::size_t occurrences(std::string_view text, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

// The program's prompt: the reference's with whatever follows every one of
// them in this output (a blank, a line end), or, where the reference's
// never appears, the longest start of the output that recurs once a round.
// Empty when neither is there.
std::string_view findPrompt(std::string_view output, std::size_t rounds) {
  std::size_t at = output.find(kPrompt);
  if (at != std::string_view::npos) {
    std::string_view shared;  // what every prompt is followed by
    bool first = true;
    for (; at != std::string_view::npos; first = false) {
      const std::size_t after = at + kPrompt.size();
      const std::size_t next = output.find(kPrompt, after);
      const std::string_view following =
          output.substr(after, std::min(next, output.size()) - after);
      if (first) {
        shared = following.substr(0, kMostPromptBytes - kPrompt.size());
      } else {
        std::size_t same = 0;
        while (same < shared.size() && same < following.size() && shared[same] == following[same])
          ++same;
        shared = shared.substr(0, same);
      }
      at = next;
    }
    return output.substr(output.find(kPrompt), kPrompt.size() + shared.size());
  }
  for (std::size_t length = std::min(kMostPromptBytes, output.size()); length >= 4; --length)
    if (occurrences(output, output.substr(0, length)) >= std::max<std::size_t>(rounds, 2))
      return output.substr(0, length);
  return {};
}

// The program's answers: what follows each of its prompts up to the next.
// Output before the first prompt makes the first answer wrong: it holds
// that output and the prompt too.
std::vector<std::string_view> answersAfter(std::string_view output, std::string_view prompt) {
  std::vector<std::string_view> answers;
  const std::size_t first = prompt.empty() ? std::string_view::npos : output.find(prompt);
  if (first == std::string_view::npos) {
    if (!output.empty()) answers.push_back(output);
    return answers;
  }
  for (std::size_t at = first; at != std::string_view::npos;) {
    const std::size_t from = answers.empty() && first > 0 ? 0 : at + prompt.size();
    const std::size_t next = output.find(prompt, at + prompt.size());
    answers.push_back(output.substr(from, std::min(next, output.size()) - from));
    at = next;
  }
  return answers;
}

// True when answer is the reference's answer to round, an unwritten slot
// matching any integer unless strict.
bool sameAnswer(const ReferenceRun& run, std::size_t round, std::string_view answer, bool strict) {
  const ReferenceStep& step = run.steps[round];
  const std::size_t begin = step.output.begin + kPrompt.size();
  const std::string_view want = referenceAnswer(run, round);
  if (strict || step.outcome != RoundOutcome::kPrintedArray) return want == answer;
  std::size_t at = 0;      // in want
  std::size_t theirs = 0;  // in answer
  auto slot = std::lower_bound(
      run.unwritten.begin(), run.unwritten.end(), begin,
      [](const UnwrittenSlot& s, std::size_t offset) { return s.offset < offset; });
  while (at < want.size()) {
    if (slot != run.unwritten.end() && slot->offset == begin + at) {
      const std::size_t length = elementTextAt(answer.substr(theirs));
      if (length == 0) return false;
      at += slot->length;
      theirs += length;
      ++slot;
      continue;
    }
    if (theirs == answer.size() || want[at] != answer[theirs]) return false;
    ++at;
    ++theirs;
  }
  return theirs == answer.size();
}

// Past this many pairs of rounds and answers, they are lined up in order.
constexpr std::size_t kMostPairsToAlign = std::size_t{1} << 20;

// For each round, the answer lined up with it, or none: the longest common
// subsequence of rounds and answers that match, then in each gap between
// two matches the rounds and answers left, in order. Answers left over in
// a gap belong to the round before: bytes too many at the end of a round.
std::vector<int> lineUp(const ReferenceRun& run, const std::vector<std::string_view>& answers,
                        bool strict) {
  const std::size_t n = run.steps.size();
  const std::size_t m = answers.size();
  std::vector<int> partner(n, -1);
  if (n == m || n * m > kMostPairsToAlign) {
    for (std::size_t i = 0; i < std::min(n, m); ++i) partner[i] = static_cast<int>(i);
    return partner;
  }
  // length[i][j]: the longest matching of rounds i.. with answers j..
  std::vector<std::uint32_t> length((n + 1) * (m + 1), 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
    return length[i * (m + 1) + j];
  };
  std::vector<char> same(n * m);
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;) {
      same[i * m + j] = sameAnswer(run, i, answers[j], strict) ? 1 : 0;
      at(i, j) = same[i * m + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t gapRound = 0;
  std::size_t gapAnswer = 0;
  const auto fillGap = [&](std::size_t roundEnd, std::size_t answerEnd) {
    while (gapRound < roundEnd && gapAnswer < answerEnd)
      partner[gapRound++] = static_cast<int>(gapAnswer++);
    gapRound = roundEnd;
    gapAnswer = answerEnd;
  };
  while (i < n && j < m) {
    if (same[i * m + j] && at(i, j) == at(i + 1, j + 1) + 1) {
      fillGap(i, j);
      partner[i] = static_cast<int>(j);
      gapRound = ++i;
      gapAnswer = ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
  fillGap(n, m);
  return partner;
}

bool oneOf(std::string_view answer, std::initializer_list<std::string_view> texts) {
  return std::find(texts.begin(), texts.end(), answer) != texts.end();
}

// Elements each followed by a dash, from fewest to most of them, then a
// line end; or nothing at all when none may be.
bool dashedElements(std::string_view answer, int fewest, int most) {
  if (answer.empty()) return fewest == 0;
  int count = 0;
  while (!answer.empty() && answer.front() != '\n') {
    const std::size_t length = elementTextAt(answer);
    if (length == 0 || length == answer.size() || answer[length] != '-') return false;
    answer.remove_prefix(length + 1);
    ++count;
  }
  return answer == "\n" && count >= std::max(fewest, 1) && count <= most;
}

}  // namespace

std::size_t elementTextAt(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return 0;
  const auto length = static_cast<std::size_t>(end - text.data());
  // Its own form alone: "007" and "-0" read as numbers, but are none.
  return std::to_string(value) == text.substr(0, length) ? length : 0;
}

std::string_view referenceAnswer(const ReferenceRun& run, std::size_t round) {
  const ReferenceStep& step = run.steps[round];
  const std::size_t begin = std::min(step.output.begin + kPrompt.size(), step.output.end);
  return std::string_view(run.output).substr(begin, step.output.end - begin);
}

RoundsRead readRounds(const ReferenceRun& expected, std::string_view output, bool strict) {
  RoundsRead read;
  read.prompt = findPrompt(output, expected.steps.size());
  read.promptRight = read.prompt == kPrompt;
  const std::vector<std::string_view> answers = answersAfter(output, read.prompt);
  const std::vector<int> partner = lineUp(expected, answers, strict);
  read.rounds.resize(expected.steps.size());
  read.oneForOne = answers.size() == expected.steps.size();
  for (std::size_t i = 0; i < partner.size(); ++i) {
    if (partner[i] < 0) continue;
    RoundRead& round = read.rounds[i];
    round.arrived = true;
    // Answers no round lined up with, up to the next that one did, are this
    // round's too.
    std::size_t last = static_cast<std::size_t>(partner[i]);
    std::size_t next = answers.size();
    for (std::size_t later = i + 1; later < partner.size(); ++later)
      if (partner[later] >= 0) {
        next = static_cast<std::size_t>(partner[later]);
        break;
      }
    const char* begin = answers[last].data();
    while (last + 1 < next) ++last;
    const char* end = answers[last].data() + answers[last].size();
    round.answer = std::string_view(begin, static_cast<std::size_t>(end - begin));
    round.right = sameAnswer(expected, i, round.answer, strict);
  }
  return read;
}

bool couldAnswer(const ReferenceRun& run, std::size_t round, std::string_view answer) {
  using namespace menu_text;
  const ReferenceStep& step = run.steps[round];
  const std::string_view want = referenceAnswer(run, round);
  switch (step.outcome) {
    case RoundOutcome::kAnsweredEmpty:
      return oneOf(answer, {kEmpty, kNotEmpty});
    case RoundOutcome::kAnsweredFull:
      return oneOf(answer, {kFull, kNotFull});
    case RoundOutcome::kChoiceNotANumber: {
      // The number it shows is the choice before, which no queue decides.
      if (answer.substr(0, kNotInteger.size()) != kNotInteger) return false;
      answer.remove_prefix(kNotInteger.size());
      const std::size_t length = elementTextAt(answer);
      if (length == 0 || answer.substr(length, 1) != "\n") return false;
      return oneOf(answer.substr(length + 1), {kEmpty, kNotEmpty});
    }
    case RoundOutcome::kInserted:
    case RoundOutcome::kRefusedFull: {
      // The element's answer, inserted or refused.
      const std::string_view said =
          step.outcome == RoundOutcome::kInserted ? kInserted : kNotInserted;
      const std::string_view other =
          step.outcome == RoundOutcome::kInserted ? kNotInserted : kInserted;
      const std::size_t at = want.find(said);
      if (at == std::string_view::npos) return answer == want;
      std::string otherwise(want.substr(0, at));
      otherwise.append(other).append(want.substr(at + said.size()));
      return answer == want || answer == otherwise;
    }
    case RoundOutcome::kRemoved:
    case RoundOutcome::kNothingToRemove: {
      if (answer == kNothingToRemove) return true;
      const std::size_t length = elementTextAt(answer);
      return length > 0 && answer.substr(length) == "\n";
    }
    case RoundOutcome::kPrintedInOrder:
      return dashedElements(answer, 0, QSIZE - 1);
    case RoundOutcome::kPrintedArray:
      return dashedElements(answer, QSIZE, QSIZE);
    default:
      // Created, an element that is no number, the end: one answer whatever
      // the queue holds.
      return answer == want;
  }
}
