#ifndef BEHAVIOURS_H
#define BEHAVIOURS_H

// Marks by behaviour: every round of a session belongs to one behaviour of
// the queue or its menu, and a program fails a behaviour when a session's
// first difference falls in one of its rounds. The ids are stable: reports,
// gradebooks and weight files name them.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Explain.h"
#include "ReferenceRun.h"

enum class Behaviour {
  kCreate,       // choice 0
  kEmptyTest,    // choice 1
  kFullTest,     // choice 2
  kInsert,       // choice 3 into a queue with room
  kInsertFull,   // choice 3 into a full queue
  kRemove,       // choice 4 from a queue with elements
  kRemoveEmpty,  // choice 4 from an empty queue
  kWrapAround,   // an insert or removal that moves rear or front from slot 4 to slot 0
  kPrintQueue,   // choice 5
  kPrintArray,   // choice 6
  kBadChoice,    // a choice that is no number
  kBadElement,   // an element that is no number
  kLayout,       // blank lines, blanks or tabs, several numbers a line, CRLF
  kEnd,          // the ending choice, the exit status, and standard error
};
constexpr std::size_t kBehaviourCount = static_cast<std::size_t>(Behaviour::kEnd) + 1;

// "create", "empty-test", ... "end", and what each means in a sentence.
const char* behaviourId(Behaviour behaviour);
const char* behaviourMeaning(Behaviour behaviour);
std::optional<Behaviour> behaviourNamed(std::string_view id);

// A weight for each behaviour: 1 each unless a file says otherwise.
using Weights = std::array<double, kBehaviourCount>;
Weights defaultWeights();
// Reads "id weight" lines (blank lines and # comments allowed). Throws
// std::runtime_error naming the file and line of anything else.
Weights readWeights(const std::string& path);
// A weight or score as reports write it: "3", "2.5".
std::string formatScore(double score);

// The behaviour of a session's round (0-based, as run.steps counts them).
Behaviour behaviourOfRound(const ReferenceRun& run, std::string_view input, std::size_t round);

// Which behaviours a session's rounds try.
std::array<bool, kBehaviourCount> behavioursTried(const ReferenceRun& run, std::string_view input);

// The session's input laid out plainly: one number a line, nothing blank,
// the same rounds with the same answers, and its reference run; nothing
// when it cannot be. A round laid out unusually is charged to layout only
// when the program gets it right laid out plainly.
struct PlainSession {
  std::string input;
  ReferenceRun run;
};
std::optional<PlainSession> plainLayout(const ReferenceRun& run, std::string_view input);

// The behaviour a failed run breaks: that of the round where its output
// first parts from the reference's, or the end when only its exit status,
// its standard error or its way of ending differs.
Behaviour behaviourOfFailure(const ReferenceRun& run, std::string_view input,
                             const Difference& difference);

#endif
