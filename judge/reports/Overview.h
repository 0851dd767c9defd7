#ifndef OVERVIEW_H
#define OVERVIEW_H

// The class at a glance, for the teacher, in one file that loads nothing:
// how the scores spread, how many pass each behaviour, the mistakes that
// students share with a session that shows each, who could not be judged
// and why, and every student's verdict, score and report.

#include <ostream>
#include <string>
#include <vector>

#include "reports/Report.h"

// reports[i] is the file name of verdict i's report, beside the overview.
void writeClassOverview(std::ostream& out, const JudgeSummary& summary,
                        const std::vector<std::string>& reports);

// The overview's file name, which no student's report takes.
constexpr const char* kOverviewName = "index.html";

#endif
