#include "sessions/Sessions.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "WholeFile.h"

namespace {

// Characters that cannot start a number and are no white space; no sign,
// which a reader may or may not consume before it fails.
constexpr char kNoNumber[] = "abcdhkxyzQWX?!.#*/_=@";

// Numbers outside 0 to 6 that end a session.
constexpr std::int64_t kEndings[] = {7, 8, 9, 10, 99, -1, -6, INT_MAX, INT_MIN};

std::string letters(SessionRandom& random, std::uint32_t most) {
  std::string text;
  const std::uint32_t length = 1 + random.below(most);
  for (std::uint32_t i = 0; i < length; ++i) text += kNoNumber[random.below(sizeof kNoNumber - 1)];
  return text;
}

std::int64_t element(SessionRandom& random) {
  const std::uint32_t pick = random.below(100);
  if (pick < 55) return random.below(100);
  if (pick < 70) return -static_cast<std::int64_t>(random.below(1000));
  if (pick < 78) return pick % 2 ? INT_MAX : INT_MIN;
  return static_cast<std::int32_t>(random.next());
}

// A session written line by line; each round given to it leaves the menu
// at its prompt again, so several rounds may share a line.
class SessionText {
 public:
  explicit SessionText(const char* lineEnd = "\n") : lineEnd_(lineEnd) {}

  // Starts a new line with these rounds, or puts them on the current one.
  void line(const std::string& rounds) { lines_.push_back(rounds); }
  void sameLine(const std::string& rounds) {
    if (lines_.empty()) lines_.emplace_back();
    std::string& last = lines_.back();
    last += last.empty() ? rounds : " " + rounds;
  }

  std::string text() const {
    std::string all;
    for (const std::string& l : lines_) all += l + lineEnd_;
    return all;
  }

 private:
  const char* lineEnd_;
  std::vector<std::string> lines_;
};

// One random round (an insert may take two lines: its choice and its element).
void addRandomRound(SessionRandom& random, SessionText& session) {
  const std::uint32_t pick = random.below(100);
  const bool joined = random.chance(20);
  auto add = [&](const std::string& rounds) {
    if (joined)
      session.sameLine(rounds);
    else
      session.line(rounds);
  };
  if (pick < 30) {
    const std::string value = std::to_string(element(random));
    if (random.chance(50)) {
      add("3 " + value);
    } else {
      add("3");
      session.line(value);
    }
  } else if (pick < 50) {
    add("4");
  } else if (pick < 58) {
    add("1");
  } else if (pick < 66) {
    add("2");
  } else if (pick < 74) {
    add("5");
  } else if (pick < 82) {
    add("6");
  } else if (pick < 85) {
    add("0");
  } else if (pick < 91) {
    add(letters(random, 3));
  } else if (pick < 96) {
    add("3");  // an element that is no number
    session.line(letters(random, 2));
  } else {
    session.line("");
  }
}

std::string randomBody(SessionRandom& random, SessionText& session) {
  session.line("0");  // what the queue holds before its first create is this program's choice
  const std::uint32_t rounds = 6 + random.below(40);
  for (std::uint32_t i = 0; i < rounds; ++i) addRandomRound(random, session);
  return session.text();
}

std::string ending(SessionRandom& random, const char* lineEnd) {
  return std::to_string(kEndings[random.below(sizeof kEndings / sizeof kEndings[0])]) + lineEnd;
}

// A number beyond 32 bits, of either sign.
std::string beyond32Bits(SessionRandom& random) {
  static const char* const kBeyond[] = {"2147483648",           "-2147483649",
                                        "4294967296",           "21474836470",
                                        "18446744073709551616", "99999999999999999999999"};
  return kBeyond[random.below(sizeof kBeyond / sizeof kBeyond[0])];
}

}  // namespace

const char* kindName(SessionKind kind) {
  switch (kind) {
    case SessionKind::Teacher:
      return "teacher";
    case SessionKind::Tour:
      return "tour";
    case SessionKind::Random:
      return "random";
    case SessionKind::Strict:
      return "strict";
  }
  return "?";
}

std::uint64_t SessionRandom::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint32_t SessionRandom::below(std::uint32_t bound) {
  return static_cast<std::uint32_t>(next() % bound);
}

std::vector<Session> tourSessions() {
  SessionText tour;
  int value = 10;
  for (int front = 0; front < 5; ++front) {
    tour.line("0");
    // Moves front (and rear) to slot `front`, the queue empty.
    for (int i = 0; i < front; ++i) {
      tour.line("3 " + std::to_string(value++));
      tour.line("4");
    }
    for (int count = 0; count <= 4; ++count) {
      for (const char* look : {"1", "2", "5", "6"}) tour.line(look);
      tour.line("3");
      tour.line(std::to_string(value++));  // the fifth is refused: the queue is full
    }
    tour.line("0");  // a second create, four elements held
    tour.line("6");
    tour.line("5");
    tour.line("4");  // a removal from the empty queue
  }
  // Refill from slot 0, then drain it to empty.
  tour.line("0");
  for (int i = 0; i < 4; ++i) tour.line("3 " + std::to_string(-value - i));
  for (int i = 0; i < 5; ++i) tour.line("4");
  tour.line("6");
  tour.line("xy");  // two choices that are no number
  tour.line("3");
  tour.line("q");  // an element that is no number
  tour.line("5");
  tour.line("9");
  return {{"tour", SessionKind::Tour, tour.text()}};
}

std::vector<Session> randomSessions(std::uint64_t seed, int count) {
  // Session i depends on the seed and i alone, so the sessions can be made
  // side by side, and --random 10 runs the first ten of --random 500.
  std::vector<Session> sessions(static_cast<std::size_t>(std::max(count, 0)));
  const auto make = [&](std::size_t first, std::size_t step) {
    for (std::size_t i = first; i < sessions.size(); i += step) {
      SessionRandom random(SessionRandom(seed ^ (0xA5A5A5A5ULL * (i + 1))).next());
      const char* lineEnd = random.chance(20) ? "\r\n" : "\n";
      SessionText session(lineEnd);
      std::string input = randomBody(random, session);
      input += ending(random, lineEnd);
      sessions[i] = {"random-" + std::to_string(i + 1), SessionKind::Random, std::move(input)};
    }
  };
  const std::size_t threads = std::min<std::size_t>(
      std::max(std::thread::hardware_concurrency(), 1U), sessions.size() / 500 + 1);
  std::vector<std::thread> makers;
  for (std::size_t t = 1; t < threads; ++t) makers.emplace_back(make, t, threads);
  make(0, threads);
  for (std::thread& maker : makers) maker.join();
  return sessions;
}

std::vector<Session> strictSessions(std::uint64_t seed, int count) {
  std::vector<Session> sessions = {
      {"strict-empty-input", SessionKind::Strict, ""},
      {"strict-end-at-prompt", SessionKind::Strict, "0\n3 1\n"},
      {"strict-end-at-read-input", SessionKind::Strict, "0\n3\n"},
      {"strict-end-inside-a-number", SessionKind::Strict, "0\n3 12"},
      {"strict-first-choice-no-number", SessionKind::Strict, "x\n9\n"},
      {"strict-before-the-first-create", SessionKind::Strict, "1\n2\n5\n6\n4\n3 1\n6\n9\n"},
      {"strict-choice-beyond-32-bits", SessionKind::Strict, "0\n4294967296\n21474836470\n9\n"},
      {"strict-element-beyond-32-bits", SessionKind::Strict,
       "0\n3 2147483648\n3 -2147483649\n3 18446744073709551616\n5\n6\n9\n"},
  };
  SessionRandom random(seed ^ 0x5757ULL);
  for (int i = 1; i <= count; ++i) {
    SessionText session;
    std::string input = randomBody(random, session);
    // Then beyond-32-bit numbers as choices and elements, and an end of
    // input at the prompt or after "Read input:" half the time.
    const std::string big = beyond32Bits(random);
    input += random.chance(50) ? big + "\n" : "3 " + big + "\n";
    if (random.chance(50))
      input += random.chance(50) ? "3\n" : "";
    else
      input += ending(random, "\n");
    sessions.push_back({"strict-" + std::to_string(i), SessionKind::Strict, std::move(input)});
  }
  return sessions;
}

std::vector<Session> teacherSessions(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::path> paths;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".in") paths.push_back(it->path());
  if (error)
    throw std::runtime_error("cannot read the sessions folder " + folder + ": " + error.message());
  std::sort(paths.begin(), paths.end());
  std::vector<Session> sessions;
  sessions.reserve(paths.size());
  for (const fs::path& path : paths)
    sessions.push_back({path.filename().string(), SessionKind::Teacher, readWholeFile(path)});
  return sessions;
}
