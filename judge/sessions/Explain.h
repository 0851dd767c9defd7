#ifndef EXPLAIN_H
#define EXPLAIN_H

// A failing session put into words for the student: the session line by
// line, and at each round the reference's answer and theirs, the first
// differing byte marked, with the reference's queue before and after.

#include <cstddef>
#include <string>
#include <string_view>

#include "sessions/Charges.h"
#include "sessions/ReferenceRun.h"

// Where a program's run first parts from the reference's. Unless strict,
// a slot that no insert has written (ReferenceRun::unwritten) matches any
// integer the program prints there, so the two outputs may differ in length
// before they part.
struct Difference {
  bool same;                    // the outputs match
  std::size_t step;             // the 1-based round where they part
  std::size_t offset;           // the first byte of the reference's output that
                                // differs; its length when only the exit status does
  std::size_t actualOffset;     // the same place in the program's output
  std::size_t actualStepBegin;  // where the program's output for that round begins
};
Difference firstDifference(const ReferenceRun& expected, std::string_view actualOutput,
                           bool strict);

// The reference's queue in words: "front 0, rear 4, 4 elements (slots 1 2 3 4 0)".
std::string describeQueue(const TOura& queue);

// The whole explanation, one line per row, ending with a line end. how is
// what went wrong when it is not only the output ("exit status 1, not 0",
// "killed by SIGSEGV"); killed, that the program was stopped (it crashed,
// timed out or wrote too much) rather than ended by itself.
std::string explainFailure(std::string_view input, const ReferenceRun& expected,
                           std::string_view actualOutput, const std::string& how, bool strict,
                           bool killed = false);

// How the judge found a fault charged to a round by the queue or by a
// cut session, in a sentence ("after round 3, your queue prints ..."); ""
// for the others, whose round's own answer shows it.
std::string howCharged(const Charge& charge);

// A fault charged to a round (Charges.h) put into words: the session, its
// rounds up to the one charged, and how the judge found the fault there.
std::string explainCharge(std::string_view input, const ReferenceRun& expected,
                          std::string_view actualOutput, const Charge& charge, bool strict);

#endif
