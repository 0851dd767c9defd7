// Fuzz target: the menu on arbitrary bytes. Beyond "no crash, no sanitizer
// report, it ends", the output must not depend on how the input arrives:
// the same bytes from a string stream, and through the console buffers one
// byte at a time and in random chunk sizes, give the same output and status.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include "MemoryConsole.h"

namespace {

void requireSame(const MenuRun& expected, const MenuRun& got, const char* how) {
  if (got.status == expected.status && got.output == expected.output) return;
  std::fprintf(stderr, "input %s gave status %d and %zu output bytes, not %d and %zu\n", how,
               got.status, got.output.size(), expected.status, expected.output.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const MenuRun expected = runMenuOnStrings(input);
  if (expected.status != 0) std::abort();  // nothing can fail to write into a string

  requireSame(expected, runMenuOnConsole(input, {1}), "a byte at a time");

  // Chunk sizes that differ from input to input but are the same each run.
  std::mt19937 random(static_cast<std::uint32_t>(std::hash<std::string_view>{}(input)));
  std::vector<std::size_t> sizes(16);
  for (std::size_t& chunk : sizes) chunk = 1 + random() % 40;
  requireSame(expected, runMenuOnConsole(input, sizes), "in random chunks");
  return 0;
}
