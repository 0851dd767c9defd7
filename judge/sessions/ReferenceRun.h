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

#include "MenuRound.h"
#include "TStoixeioyOuras.h"
#include "ch6_QArray1.h"

// One round of the menu, as the menu tells it: its prompt, the choice,
// what it did, and the bytes it read and wrote.
using ReferenceStep = MenuRound;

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
  // Every round; the last one only prompted, and read the number that ended
  // the session (endingChoice) or met the end of input.
  std::vector<ReferenceStep> steps;
  std::optional<std::int32_t> endingChoice;
};

ReferenceRun runReference(std::string_view input);

// An element's text, as the element module writes it.
std::string elementText(TSoura value);
// How many runs of the reference this process has made so far.
std::uint64_t referenceRuns();

// Where each element that an insert read stands in the session's input.
std::vector<ByteSpan> elementTexts(const ReferenceRun& run, std::string_view input);

// How many elements the queue holds.
int elementCount(const TOura& queue);

#endif
