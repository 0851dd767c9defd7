// Writes a long, valid scripted session for TestQueue to standard output:
// COUNT menu iterations drawn from all seven choices, elements across the
// whole 32-bit range, a queue that runs full and empty often, and a final
// choice outside 0 to 6. The same COUNT and SEED always give the same bytes.
//
// usage: make_session COUNT SEED > session.txt

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

// The choices that only look: the two tests and the two printouts.
constexpr int kLookChoices[] = {1, 2, 5, 6};

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s COUNT SEED\n", argv[0]);
    return 2;
  }
  const long long count = std::atoll(argv[1]);
  std::mt19937_64 random(std::strtoull(argv[2], nullptr, 10));

  std::string out;
  out.reserve(1 << 20);
  auto flush = [&out] {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  };

  for (long long i = 0; i < count; ++i) {
    // Inserts and removals balance, so a queue of four swings between
    // full and empty; a creation now and then resets it.
    const unsigned roll = static_cast<unsigned>(random() % 100);
    int choice;
    if (roll < 2)
      choice = 0;
    else if (roll < 37)
      choice = 3;
    else if (roll < 72)
      choice = 4;
    else
      choice = kLookChoices[roll % 4];
    out += std::to_string(choice);
    out += '\n';
    if (choice == 3) {
      out += std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(random())));
      out += '\n';
    }
    if (out.size() >= (1 << 20)) flush();
  }
  out += "9\n";
  flush();
  return std::fflush(stdout) == 0 ? 0 : 1;
}
