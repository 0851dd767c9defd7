#ifndef MERGE_H
#define MERGE_H

// Shards of a class, judged apart under one seed, made one run again from
// their JSON reports: the verdicts in name order, as one judge of the whole
// class would have given them.

#include <string>
#include <vector>

#include "reports/Report.h"

// One JSON report read back. Throws std::runtime_error naming the file.
JudgeSummary readJsonReport(const std::string& path);

// The reports as one. Throws std::runtime_error when they are not of one
// run: another seed, other sessions, or marks by behaviour in some only;
// and for a class's shards, when one is given twice or missing, or the
// shards disagree on the class's students.
JudgeSummary mergeReports(const std::vector<JudgeSummary>& reports);

#endif
