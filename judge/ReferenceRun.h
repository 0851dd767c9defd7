#ifndef REFERENCERUN_H
#define REFERENCERUN_H

// The reference: the program's own menu run in-process on a session's
// input, over memory, with every step recorded. What a student's program
// must print is exactly what this run prints.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ch6_QArray1.h"

// One round of the menu: its prompt, the choice and what it did.
struct ReferenceStep {
  std::int32_t choice;     // as carried out: 1 after a choice that was no number
  std::size_t inputBegin;  // the input this round consumed: [inputBegin, inputEnd)
  std::size_t inputEnd;
  std::size_t outputBegin;  // the output it wrote, its prompt first: [outputBegin, outputEnd)
  std::size_t outputEnd;
  TOura before;  // the queue as the round found it
  TOura after;   // and as it left it
};

// A slot that no insert has written, where a printout of the array (choice
// 6) shows it: its text's place in the output. The exercise leaves such a
// slot's content to the program, so a faithful program may print any
// integer there; the reference prints what it started with, 0.
struct UnwrittenSlot {
  std::size_t offset;
  std::size_t length;
};

struct ReferenceRun {
  std::string output;
  int status = 0;
  std::vector<UnwrittenSlot> unwritten;  // in output order
  // The rounds carried out, then the last one, which only prompted: it read
  // the number that ended the session (endingChoice) or met the end of input.
  std::vector<ReferenceStep> steps;
  std::optional<std::int32_t> endingChoice;
};

ReferenceRun runReference(std::string_view input);

// How many elements the queue holds.
int elementCount(const TOura& queue);

#endif
