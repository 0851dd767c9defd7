#ifndef REPORT_H
#define REPORT_H

// The judge's reports: for people (the default, in colour only at a
// terminal and never with NO_COLOR), JSON (its schema is in docs/), JUnit
// XML for CI services and learning platforms, a gradebook (CSV) and
// Gradescope's results.json. The teacher's text report and the JSON show
// everything; what the others show a student is the teacher's choice.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Judge.h"
#include "class/Groups.h"
#include "sessions/Sessions.h"

// What a student is shown of a failure (--feedback).
enum class Feedback {
  kFull,     // the session, the reference's answers and the program's
  kActual,   // the session and the program's own output only
  kVerdict,  // which behaviours failed, and nothing of any session
};

struct JudgeSummary {
  std::uint64_t seed = 0;
  bool strict = false;
  std::string sandbox;  // "bubblewrap" or "limits-only"
  // What each run was held to: CPU time, wall-clock time, a program's time
  // once one of its runs timed out (0: none), and whether memory,
  // processes and CPU time counted for a run as a whole (a cgroup).
  long long cpuLimitMilliseconds = 0;
  long long wallLimitMilliseconds = 0;
  long long programLimitMilliseconds = 0;
  bool wholeRunLimits = false;
  std::size_t sessionCount = 0;
  std::vector<std::pair<SessionKind, std::size_t>> kinds;  // in the order they ran, and how many
  std::vector<ProgramVerdict> verdicts;
  std::vector<MistakeGroup> groups;        // the mistakes students share, largest first
  std::vector<std::string> teacherMisses;  // what the teacher's sessions never do
  std::vector<std::string> hiddenEntries;  // the class folder's, left out
  // With --class: which part of the class this run judged, "I/N" (1/1 for
  // the whole), and the names of the whole class's students, for --merge
  // to check its shards against.
  std::string shard;
  std::vector<std::string> classStudents;
  // Each verdict's HTML report, DIR/its file, when --html writes them.
  std::vector<std::string> reportFiles;
  Feedback feedback = Feedback::kFull;
  // When Gradescope shows students each test and its output (--visibility).
  std::string testVisibility = "visible";
};

// The kinds of session, in the order they ran, each with how many there are.
std::vector<std::pair<SessionKind, std::size_t>> kindsOf(const std::vector<Session>& sessions);

void writeHumanReport(std::ostream& out, const JudgeSummary& summary, bool colour);
void writeJsonReport(std::ostream& out, const JudgeSummary& summary);
void writeJunitReport(std::ostream& out, const JudgeSummary& summary);
// student,verdict,score,max_score,failed,reason,report: a row each, in the
// order given, after a UTF-8 byte-order mark (so that a spreadsheet reads
// the names as UTF-8).
void writeGradebook(std::ostream& out, const JudgeSummary& summary);
// Gradescope's results.json for the one program judged.
void writeGradescopeResults(std::ostream& out, const JudgeSummary& summary);

// What a student is shown of one failure, as feedback allows, and what
// their program wrote to standard error, at every level.
std::string failureFeedback(const Counterexample& example, Feedback feedback);
std::string failureShown(const Counterexample& example, Feedback feedback);
// The first lines of a failing run's standard error, quoted; "" when none.
std::string errorsQuoted(const Counterexample& example);
// Whether a program could not run at all (error, compile-error).
bool neverRan(const ProgramVerdict& verdict);
// Its score out of its most, as in "13/15".
std::string scoreOf(const ProgramVerdict& verdict);
// The failed behaviours' ids, separated by spaces.
std::string failedBehaviours(const ProgramVerdict& verdict);

#endif
