#ifndef COVERAGE_H
#define COVERAGE_H

// What a set of sessions reaches, as the reference runs them: each state of
// the queue (each front with each count from 0 to 4), each answer of the
// menu, and both printouts in every state. A teacher's own sessions are held
// against that, to say what they never try.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sessions/ReferenceRun.h"

// The menu's answers, as the program writes them, with what each means.
struct Answer {
  const char* id;         // "insert-full"
  std::string_view text;  // "... oura gemath, den eishx9ei to"
  const char* meaning;    // "says the queue is full and does not insert"
};
const std::vector<Answer>& menuAnswers();

// The answers found in one stretch of a program's output, in order.
std::vector<const Answer*> answersIn(std::string_view output);

class Coverage {
 public:
  void add(const ReferenceRun& run);

  // What these sessions never do that the default sessions do, one
  // sentence each ("your sessions never insert into a full queue").
  std::vector<std::string> missing() const;

  const std::set<std::string>& reached() const { return reached_; }

 private:
  std::set<std::string> reached_;
};

#endif
