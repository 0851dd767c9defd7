#include "sessions/Shrink.h"

#include <algorithm>
#include <cstddef>
#include <optional>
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
        elements_(budget.elements),
        deadline_(std::chrono::steady_clock::now() + budget.time) {}

  bool out() const {
    if (tries_ >= budget_) return true;
    return spent_ ? spent_() >= time_ : std::chrono::steady_clock::now() >= deadline_;
  }
  std::size_t tries() const { return tries_; }

  bool fails(const std::vector<std::string>& lines) {
    if (out()) return false;
    const std::string candidate = joined(lines) + ending_;
    // Dropping a character must not make two elements one, or one 0.
    if (elementsApart_ && !apart(candidate)) return false;
    ++tries_;
    return fails_(candidate);
  }

  // True when the elements in input are all different, and none is 0.
  bool apart(const std::string& input) const {
    if (!elements_) return true;
    std::vector<std::string> seen;
    for (const ByteSpan& span : elements_(input)) {
      std::string text = input.substr(span.begin, span.end - span.begin);
      if (text.find_first_not_of("+-0") == std::string::npos) return false;
      if (std::find(seen.begin(), seen.end(), text) != seen.end()) return false;
      seen.push_back(std::move(text));
    }
    return true;
  }
  void keepElementsApart(const std::string& input) { elementsApart_ = apart(input); }

  // The texts of the elements other than the one at offset; none when no
  // element stands there.
  std::optional<std::vector<std::string>> otherElements(const std::vector<std::string>& lines,
                                                        std::size_t offset) const {
    if (!elements_) return std::nullopt;
    const std::string text = joined(lines) + ending_;
    std::vector<std::string> others;
    bool isElement = false;
    for (const ByteSpan& span : elements_(text)) {
      if (span.begin <= offset && offset < span.end)
        isElement = true;
      else
        others.push_back(text.substr(span.begin, span.end - span.begin));
    }
    if (!isElement) return std::nullopt;
    return others;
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
  // 0, or 1 and up for an element, skipping the other elements' values;
  // then the least that fails, found by halving the span between what
  // passes and what fails, so a number of n digits costs about 3.3 n tries
  // rather than one try for each step down.
  bool smallerNumbers(std::vector<std::string>& lines) {
    bool changed = false;
    std::size_t lineBegin = 0;  // of this line, in the whole input
    for (std::string& line : lines) {
      for (std::size_t at = 0; at < line.size() && !out();) {
        if (line[at] < '0' || line[at] > '9') {
          ++at;
          continue;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        const std::string digits = line.substr(at, end - at);
        const std::optional<std::vector<std::string>> others = otherElements(lines, lineBegin + at);
        const std::string sign = at > 0 && line[at - 1] == '-' ? "-" : "";
        const auto taken = [&](unsigned long long value) {
          return others && (value == 0 || std::find(others->begin(), others->end(),
                                                    sign + std::to_string(value)) != others->end());
        };
        const std::string kept = line;
        const auto failsWith = [&](unsigned long long value) {
          line.replace(at, end - at, std::to_string(value));
          const bool failed = fails(lines);
          line = kept;
          return failed;
        };
        if (digits.size() <= 18 && std::stoull(digits) > 0) {
          const unsigned long long value = std::stoull(digits);
          unsigned long long least = 0;  // the least it may be
          while (taken(least)) ++least;
          unsigned long long failing = value;  // fails: known
          unsigned long long passing = least;  // does not: tried, or taken so
          if (least < value && failsWith(least)) {
            failing = least;
          } else {
            while (failing - passing > 1 && !out()) {
              unsigned long long middle = passing + (failing - passing) / 2;
              while (middle < failing && taken(middle)) ++middle;
              if (middle == failing) break;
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
      lineBegin += line.size();
    }
    return changed;
  }

 private:
  std::string ending_;
  const StillFails& fails_;
  std::size_t budget_;
  std::chrono::milliseconds time_;
  std::function<std::chrono::milliseconds()> spent_;
  std::function<std::vector<ByteSpan>(const std::string&)> elements_;
  bool elementsApart_ = false;  // so they stay
  std::chrono::steady_clock::time_point deadline_;
  std::size_t tries_ = 0;
};

}  // namespace

Shrunk shrinkSession(const std::string& body, const std::string& ending, const StillFails& fails,
                     const ShrinkBudget& budget) {
  Shrinker shrinker(ending, fails, budget);
  shrinker.keepElementsApart(body + ending);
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
