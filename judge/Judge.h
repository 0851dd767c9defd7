#ifndef JUDGE_H
#define JUDGE_H

// Judging: every program on every session, each run against the
// reference's, the first failing session of each program shrunk and
// explained.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Verdict.h"
#include "class/Build.h"
#include "class/ClassFolder.h"
#include "class/Groups.h"
#include "running/ProgramRunner.h"
#include "sessions/Behaviours.h"
#include "sessions/ReferenceRun.h"
#include "sessions/Sessions.h"

struct JudgeSettings {
  RunLimits limits;
  int jobs = 1;
  // Compares every slot of a printout of the array, also those no insert
  // has written, whose content the exercise leaves to the program.
  bool strict = false;
  // Lets a program write to standard error, which by default fails it:
  // the exercise writes nothing there.
  bool allowStderr = false;
  bool shrink = true;
  // Runs every session and marks each behaviour, rather than stopping at a
  // program's first failing session.
  bool score = false;
  Weights weights = defaultWeights();
  // How sources handed in are compiled.
  BuildSettings build;
  // How much CPU time the tries of shrinking one failing session may take.
  std::chrono::milliseconds shrinkTime{10000};
  // The wall-clock time a program's runs may take once one has timed out:
  // past it, its sessions left are not run, nor is its failure shrunk.
  // Zero: no budget.
  std::chrono::milliseconds programTime{60000};
  // As root, each worker's programs run as a user of their own, sandbox and
  // all: the first ones free from runUserBase on (0 picks
  // kDefaultRunUserBase), which no other judge holds at the same time.
  unsigned runUserBase = 0;
  // Interpreters that scripts may name on their #! line besides the known
  // ones (--interpreter), as paths or names.
  std::vector<std::string> interpreters;
};

// Far above the users a system makes, and below the ids that mean none.
constexpr unsigned kDefaultRunUserBase = 2000000000;

// The first user that runs take, or 0 when they keep the judge's: only a
// judge that runs as root gives them users of their own, and with the
// sandbox only where bubblewrap works for a user other than root.
unsigned runUserBase(const JudgeSettings& settings, const SandboxPlan& plan);

// Judges each program on sessions, in that order: a program's verdict is
// that of its first session that does not pass.
std::vector<ProgramVerdict> judgePrograms(const std::vector<std::string>& programs,
                                          const std::vector<Session>& sessions,
                                          const SandboxPlan& plan, const JudgeSettings& settings);

// The same for a class: each verdict named by its student. A source is
// compiled first, or given its #! line; one that does not compile, or a
// student with no program, is judged on nothing. When marked by behaviour,
// the mistakes that the students share are found too (Groups.h).
struct JudgeTiming {
  long long buildMilliseconds = 0;  // compiling, all sources at once
  long long judgeMilliseconds = 0;  // then judging and shrinking
};
struct ClassJudged {
  std::vector<ProgramVerdict> verdicts;  // in the order of the submissions
  std::vector<MistakeGroup> groups;      // largest first
  JudgeTiming timing;
};
ClassJudged judgeSubmissions(const std::vector<Submission>& submissions,
                             const std::vector<Session>& sessions, const SandboxPlan& plan,
                             const JudgeSettings& settings);

// True when input asks nothing that a faithful program may answer in its
// own way: it begins by creating the queue, every sign it reads is followed
// by a digit, every number it reads is 32-bit, and it ends on a choice
// outside 0 to 6.
bool fixedForEveryProgram(const std::string& input);
// The same, from the reference's run of the input.
bool fixedForEveryProgram(const ReferenceRun& run);

#endif
