#ifndef EXPLAIN_H
#define EXPLAIN_H

// A failing session put into words for the student: the session line by
// line, and at each round the reference's answer and theirs, the first
// differing byte marked, with the reference's queue before and after.

#include <cstddef>
#include <string>
#include <string_view>

#include "ReferenceRun.h"

// Where a program's run first parts from the reference's.
struct Difference {
  std::size_t step;    // the 1-based round where they part
  std::size_t offset;  // the first output byte that differs; the output's
                       // length when only the exit status does
};
Difference firstDifference(const ReferenceRun& expected, std::string_view actualOutput);

// Bytes as a reader can see them: printable ASCII as it is, \n \r \t and
// \xHH for the rest.
std::string visible(std::string_view bytes);

// The reference's queue in words: "front 0, rear 4, 4 elements (slots 1 2 3 4 0)".
std::string describeQueue(const TOura& queue);

// The whole explanation, one line per row, ending with a line end. how is
// what went wrong when it is not only the output ("exit status 1, not 0",
// "killed by SIGSEGV").
std::string explainFailure(std::string_view input, const ReferenceRun& expected,
                           std::string_view actualOutput, const std::string& how);

#endif
