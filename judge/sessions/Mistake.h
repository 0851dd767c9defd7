#ifndef MISTAKE_H
#define MISTAKE_H

// A mistake as a session shows it: the round its fault is charged to, how
// it was charged, and there what was due and what the program did. Two
// programs that fail a session with the same mistake fail it the same way,
// whatever their code.

#include <cstddef>
#include <optional>
#include <string>

#include "sessions/Behaviours.h"
#include "sessions/Charges.h"
#include "sessions/ReferenceRun.h"

struct Mistake {
  std::size_t round = 0;  // 1-based, of the session
  ChargeReason reason = ChargeReason::kAnswer;
  std::string probe;     // for a queue out of step, the probe that showed it (probeVerb)
  std::string expected;  // what was due: the round's answer, a probe's, the prompt
  std::string actual;    // what the program did instead, or how its run ended

  bool operator==(const Mistake& other) const {
    return round == other.round && reason == other.reason && probe == other.probe &&
           expected == other.expected && actual == other.actual;
  }
};

// The mistake a charge shows in the run that wrote output.
Mistake mistakeOf(const Charge& charge, const ReferenceRun& reference, const std::string& output,
                  bool strict);

// The mistake of a round whose answer is wrong, charged or not.
Mistake answerMistake(const ReferenceRun& reference, const std::string& output, std::size_t round,
                      bool strict);

// "answer", "queue", "stopped", "prompt", "end": as reports write a reason.
const char* reasonName(ChargeReason reason);

// A short name for people: the behaviour, and what the program did where
// something else was due, as in
//   full-test: answers "... gemath" at 3 elements, where "... Mh gemath" is due
std::string mistakeName(Behaviour behaviour, const Mistake& mistake, const ReferenceRun& reference);

#endif
