#include "Shrink.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(begin, next - begin));
    begin = next;
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

class Shrinker {
 public:
  Shrinker(std::string ending, const StillFails& fails, const ShrinkBudget& budget)
      : ending_(std::move(ending)),
        fails_(fails),
        budget_(budget.tries),
        time_(budget.time),
        spent_(budget.spent),
        deadline_(std::chrono::steady_clock::now() + budget.time) {}

  bool out() const {
    if (tries_ >= budget_) return true;
    return spent_ ? spent_() >= time_ : std::chrono::steady_clock::now() >= deadline_;
  }
  std::size_t tries() const { return tries_; }

  bool fails(const std::vector<std::string>& lines) {
    if (out()) return false;
    ++tries_;
    return fails_(joined(lines) + ending_);
  }

  // Removes chunks of lines, halving their size, as long as any goes.
  // Returns true when it removed any.
  bool dropLines(std::vector<std::string>& lines) {
    bool removedAny = false;
    for (std::size_t chunk = std::max<std::size_t>(lines.size() / 2, 1); chunk >= 1;) {
      bool removed = false;
      for (std::size_t at = 0; at < lines.size() && !out();) {
        std::vector<std::string> candidate(lines);
        candidate.erase(
            candidate.begin() + static_cast<std::ptrdiff_t>(at),
            candidate.begin() + static_cast<std::ptrdiff_t>(std::min(at + chunk, lines.size())));
        if (fails(candidate)) {
          lines = std::move(candidate);
          removed = removedAny = true;
        } else {
          at += chunk;
        }
      }
      if (chunk == 1 && !removed) break;
      if (chunk > 1) chunk /= 2;
      if (out()) break;
    }
    return removedAny;
  }

  // Removes single characters of each line (never its line end).
  bool dropCharacters(std::vector<std::string>& lines) {
    bool removedAny = false;
    for (std::string& line : lines)
      for (std::size_t at = 0; at < line.size() && !out();) {
        if (line[at] == '\n') break;
        const std::string kept = line;
        line.erase(at, 1);
        if (fails(lines)) {
          removedAny = true;
        } else {
          line = kept;
          ++at;
        }
      }
    return removedAny;
  }

  // Makes each number as small as it can be while the session still fails:
  // 0, then the least that fails, found by halving the span between what
  // passes and what fails, so a number of n digits costs about 3.3 n tries
  // rather than one try for each step down.
  bool smallerNumbers(std::vector<std::string>& lines) {
    bool changed = false;
    for (std::string& line : lines)
      for (std::size_t at = 0; at < line.size() && !out();) {
        if (line[at] < '0' || line[at] > '9') {
          ++at;
          continue;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        const std::string digits = line.substr(at, end - at);
        const std::string kept = line;
        const auto failsWith = [&](unsigned long long value) {
          line.replace(at, end - at, std::to_string(value));
          const bool failed = fails(lines);
          line = kept;
          return failed;
        };
        if (digits.size() <= 18 && std::stoull(digits) > 0) {
          const unsigned long long value = std::stoull(digits);
          unsigned long long failing = value;  // fails: known
          unsigned long long passing = 0;      // does not: tried, or taken so
          if (failsWith(0)) {
            failing = 0;
          } else {
            while (failing - passing > 1 && !out()) {
              const unsigned long long middle = passing + (failing - passing) / 2;
              if (failsWith(middle))
                failing = middle;
              else
                passing = middle;
            }
          }
          if (failing < value) {
            line.replace(at, end - at, std::to_string(failing));
            changed = true;
            end = at + std::to_string(failing).size();
          }
        }
        at = end;
      }
    return changed;
  }

 private:
  std::string ending_;
  const StillFails& fails_;
  std::size_t budget_;
  std::chrono::milliseconds time_;
  std::function<std::chrono::milliseconds()> spent_;
  std::chrono::steady_clock::time_point deadline_;
  std::size_t tries_ = 0;
};

}  // namespace

Shrunk shrinkSession(const std::string& body, const std::string& ending, const StillFails& fails,
                     const ShrinkBudget& budget) {
  Shrinker shrinker(ending, fails, budget);
  std::vector<std::string> lines = splitLines(body);
  // Until nothing more goes: each round ends with a pass over single lines,
  // so the result is 1-minimal by lines.
  for (bool changed = true; changed && !shrinker.out();) {
    shrinker.dropLines(lines);
    changed = shrinker.dropCharacters(lines);
    changed = shrinker.smallerNumbers(lines) || changed;
  }
  return {joined(lines) + ending, shrinker.tries(), !shrinker.out()};
}
