#ifndef SESSIONS_H
#define SESSIONS_H

// The sessions a program is judged on: input for the menu, each with a name
// and a kind. Every default session holds only input whose answers are
// fixed for any faithful program: it starts by creating the queue, its
// numbers are 32-bit, its letters cannot start a number, and it ends on a
// number outside 0 to 6 read as a choice, never at the end of input.
// Strict sessions add what this program decided on its own: numbers beyond
// 32 bits, the end of input, and rounds before the first create.

#include <cstdint>
#include <string>
#include <vector>

enum class SessionKind { Teacher, Tour, Random, Strict };

struct Session {
  std::string name;  // "tour", "random-17", a teacher's file name
  SessionKind kind;
  std::string input;
};

// The kind as reports name it: "teacher", "tour", "random", "strict".
const char* kindName(SessionKind kind);

// A small, fast generator whose sequence is the same on every platform and
// library, so that a seed repeats a run exactly.
class SessionRandom {
 public:
  explicit SessionRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();                      // splitmix64
  std::uint32_t below(std::uint32_t bound);  // 0 to bound - 1
  bool chance(std::uint32_t percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

// The fixed sessions that walk the queue through every state (each front
// with each count from 0 to 4) and every answer, in both printouts.
std::vector<Session> tourSessions();

// count random default sessions from seed.
std::vector<Session> randomSessions(std::uint64_t seed, int count);

// What --strict adds: fixed edge cases, then count random sessions that
// also use what only this program decides.
std::vector<Session> strictSessions(std::uint64_t seed, int count);

// The teacher's *.in files in folder, sorted by name. Throws
// std::runtime_error naming the folder when it cannot be read.
std::vector<Session> teacherSessions(const std::string& folder);

#endif
