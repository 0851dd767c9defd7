#ifndef SHRINK_H
#define SHRINK_H

// Makes a failing session small: drops lines, then characters, then makes
// numbers smaller, for as long as it still fails, and ends 1-minimal by
// lines: without any one of its lines, it no longer fails. Elements stay
// distinct as they shrink (1, 2, 3 rather than 0, 0, 0), so that what came
// out where still shows. A budget of tries and of time bounds it; past
// either, what it has is the result.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "MenuRound.h"

// True when this input still shows the difference.
using StillFails = std::function<bool(const std::string& input)>;

struct Shrunk {
  std::string input;
  std::size_t tries = 0;  // inputs tried
  bool complete = true;   // false when a budget ran out first: maybe not 1-minimal
};

struct ShrinkBudget {
  std::size_t tries = 4000;
  std::chrono::milliseconds time{10000};
  // The time that counts against it; by default the wall-clock time since
  // shrinking began. The judge counts its tries' CPU time, which a loaded
  // machine does not stretch.
  std::function<std::chrono::milliseconds()> spent;
  // Where the elements stand in an input; none when not given.
  std::function<std::vector<ByteSpan>(const std::string& input)> elements;
};

// body is shrunk; ending (the line that ends the session) is kept after it.
Shrunk shrinkSession(const std::string& body, const std::string& ending, const StillFails& fails,
                     const ShrinkBudget& budget = {});

#endif
