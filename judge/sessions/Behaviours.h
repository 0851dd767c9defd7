#ifndef BEHAVIOURS_H
#define BEHAVIOURS_H

// Marks by behaviour: every round of a session belongs to a behaviour of
// the queue or its menu (one laid out unusually, to layout as well), every
// session tries the prompt and the end, and a program fails a behaviour
// when a fault is charged to it (Charges.h). The ids are stable: reports,
// gradebooks and weight files name them.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sessions/ReferenceRun.h"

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
  kBadElement,   // an element that is no number, its text left for the next choice
  kPrompt,       // the menu's prompt before each choice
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

// The behaviour of a session's round (0-based, as run.steps counts them):
// what it does, whatever its layout.
Behaviour behaviourOfRound(const ReferenceRun& run, std::size_t round);

// True when the round is a choice that reads the text an element before it
// was not: it tries the element's behaviour too, which left the text there.
bool readsTextOfBadElement(const ReferenceRun& run, std::size_t round);

// True when a round's input is laid out other than one number a line: a
// blank, a tab or a carriage return in it, or a line with nothing on it.
// Such a round counts for layout as well as for what it does.
bool unusualLayout(const ReferenceRun& run, std::string_view input, std::size_t round);

// Every behaviour a round tries: what it does; the empty test too, which
// a choice that is no number answers; the bad element whose text it reads;
// and layout, when laid out unusually.
std::vector<Behaviour> behavioursOfRound(const ReferenceRun& run, std::string_view input,
                                         std::size_t round);

// Which behaviours a session's rounds try.
std::array<bool, kBehaviourCount> behavioursTried(const ReferenceRun& run, std::string_view input);

// The session's input laid out plainly: one number a line, nothing blank,
// the same rounds with the same answers, and its reference run; nothing
// when it cannot be. A fault in a round laid out unusually is charged to
// layout only when the program gets the round right laid out plainly.
struct PlainSession {
  std::string input;
  ReferenceRun run;
};
std::optional<PlainSession> plainLayout(const ReferenceRun& run, std::string_view input);

#endif
