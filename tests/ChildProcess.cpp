// What ChildProcess does the same way on every platform.

#include "ChildProcess.h"

bool ChildProcess::awaitOutputEndingWith(std::string_view text, std::chrono::milliseconds timeout) {
  // Fixed once, so a child that keeps printing cannot stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto endsWithText = [&] {
    // The size test comes first: with less output than text, the unsigned subtraction would wrap.
    return output_.size() >= text.size() &&
           std::string_view(output_).substr(output_.size() - text.size()) == text;
  };
  while (!endsWithText()) {
    if (std::chrono::steady_clock::now() >= deadline || !collect(deadline)) return endsWithText();
  }
  return true;
}
