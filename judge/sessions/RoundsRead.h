#ifndef ROUNDSREAD_H
#define ROUNDSREAD_H

// A program's output read round by round beside the reference's: its
// prompt found, its output split at each prompt, and the pieces lined up
// with the reference's rounds, so that one round answered wrong, missing or
// doubled does not make every later round differ.

#include <cstddef>
#include <string_view>
#include <vector>

#include "sessions/ReferenceRun.h"

struct RoundRead {
  bool arrived = false;     // some answer of the program's lines up with this round
  bool right = false;       // and it is the reference's
  std::string_view answer;  // what the program wrote for it, after its prompt
};

struct RoundsRead {
  std::string_view prompt;  // the program's own prompt; empty when it has none
  bool promptRight = false;
  std::vector<RoundRead> rounds;  // one for each of the reference's rounds
  bool oneForOne = false;         // one answer for each round, none left over
};

// Unless strict, a slot that no insert has written matches any integer.
RoundsRead readRounds(const ReferenceRun& expected, std::string_view output, bool strict);

// The reference's answer to a round: its output after the prompt.
std::string_view referenceAnswer(const ReferenceRun& run, std::size_t round);

// True when the menu answers this round so from some queue: the answer
// fits the round's choice and element, whatever the queue held. An answer
// that fits no queue is the round's own fault wherever the queue stood.
bool couldAnswer(const ReferenceRun& run, std::size_t round, std::string_view answer);

// The length of an element's text at the start of text, as the element
// module writes one ("%d": an optional minus, then digits with no leading
// zero, within 32 bits), or 0 when none is there.
std::size_t elementTextAt(std::string_view text);

#endif
