#ifndef REPORT_H
#define REPORT_H

// The judge's three reports: for people (the default, in colour only at a
// terminal and never with NO_COLOR), JSON (its schema is in the README), and
// JUnit XML for CI services and learning platforms.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Judge.h"
#include "Sessions.h"

struct JudgeSummary {
  std::uint64_t seed = 0;
  bool strict = false;
  std::string sandbox;  // "bubblewrap" or "limits-only"
  const std::vector<Session>* sessions = nullptr;
  const std::vector<ProgramVerdict>* verdicts = nullptr;
  std::vector<std::string> teacherMisses;  // what the teacher's sessions never do
};

void writeHumanReport(std::ostream& out, const JudgeSummary& summary, bool colour);
void writeJsonReport(std::ostream& out, const JudgeSummary& summary);
void writeJunitReport(std::ostream& out, const JudgeSummary& summary);

// Text as a JSON string, quotes included: bytes outside printable ASCII as \u00XX.
std::string jsonString(const std::string& text);

#endif
