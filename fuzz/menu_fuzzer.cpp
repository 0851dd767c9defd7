// Fuzz target: the menu on arbitrary bytes. Beyond "no crash, no sanitizer
// report, it ends", the output must not depend on how the input arrives:
// the same bytes from a string stream, and through the console buffers one
// byte at a time and in random chunk sizes, give the same output and status.
// And the number reader must agree, number by number, with a second one
// written plainly on strtoll.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "MemoryConsole.h"
#include "StreamText.h"

namespace {

void requireSame(const MenuRun& expected, const MenuRun& got, const char* how) {
  if (got.status == expected.status && got.output == expected.output) return;
  std::fprintf(stderr, "input %s gave status %d and %zu output bytes, not %d and %zu\n", how,
               got.status, got.output.size(), expected.status, expected.output.size());
  std::abort();
}

// The reader's rules said plainly: white space (\t to \r and the blank)
// skipped, an optional sign, the digits; a number outside 32 bits, or a
// sign with no digit, stores nothing. Returns as readDecimal does, and
// moves at past what it consumed.
int plainReadDecimal(std::string_view text, std::size_t& at, std::int32_t* target) {
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  if (at == text.size()) return EOF;
  const std::size_t begin = at;
  if (text[at] == '-' || text[at] == '+') ++at;
  const auto isDigit = [&](std::size_t i) {
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
  };
  if (!isDigit(at)) return 0;
  while (isDigit(at)) ++at;
  const std::string number(text.substr(begin, at - begin));
  errno = 0;
  const long long value = std::strtoll(number.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
  *target = static_cast<std::int32_t>(value);
  return 1;
}

// Reads the input as a run of numbers, a failed read skipping one
// character as the menu does, with both readers side by side.
void requireReadersAgree(std::string_view input) {
  std::istringstream in{std::string(input)};
  std::size_t at = 0;
  for (;;) {
    std::int32_t got = 7;
    std::int32_t plain = 7;
    const int result = readDecimal(in, &got);
    const int plainResult = plainReadDecimal(input, at, &plain);
    const auto consumed =
        static_cast<std::size_t>(in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in));
    if (result != plainResult || got != plain || consumed != at) {
      std::fprintf(
          stderr, "at byte %zu the reader gave %d (%d, %zu consumed), the plain one %d (%d, %zu)\n",
          at, result, got, consumed, plainResult, plain, at);
      std::abort();
    }
    if (result == EOF) return;
    if (result == 0 && at < input.size()) {
      discardChar(in);
      ++at;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const MenuRun expected = runMenuOnStrings(input);
  if (expected.status != 0) std::abort();  // nothing can fail to write into a string

  requireSame(expected, runMenuOnConsole(input, {1}), "a byte at a time");
  requireReadersAgree(input);

  // Chunk sizes that differ from input to input but are the same each run.
  std::mt19937 random(static_cast<std::uint32_t>(std::hash<std::string_view>{}(input)));
  std::vector<std::size_t> sizes(16);
  for (std::size_t& chunk : sizes) chunk = 1 + random() % 40;
  requireSame(expected, runMenuOnConsole(input, sizes), "in random chunks");
  return 0;
}
