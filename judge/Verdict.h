#ifndef VERDICT_H
#define VERDICT_H

// What judging found of one program, the record every report renders: its
// verdict, its marks by behaviour, and the counterexamples that show its
// faults, each with what the program did wrong there.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "sessions/Behaviours.h"
#include "sessions/Explain.h"
#include "sessions/Mistake.h"
#include "sessions/ReferenceRun.h"
#include "sessions/Sessions.h"

enum class Verdict { Pass, Fail, Timeout, OutputLimit, Crash, Error, CompileError };
const char* verdictName(Verdict verdict);  // "pass", "fail", "output-limit", ...

// How many lines of a run's standard error any report quotes.
constexpr std::size_t kErrorLinesShown = 20;

struct Counterexample {
  std::string session;  // the session it was shrunk from
  SessionKind kind;
  std::string input;
  std::string expected;
  std::string actual;
  int expectedStatus = 0;
  std::optional<int> actualStatus;  // none when it did not exit by itself
  std::string errors;               // what the program wrote to standard error, its first part
  std::size_t step = 0;             // the 1-based round charged, or where the outputs part
  std::string explanation;
  std::string found;  // how the judge found the fault charged, when an answer does not show it
  Mistake mistake;    // what it did wrong there
  std::size_t shrinkTries = 0;
  long long shrinkMilliseconds = 0;
  bool shrunk = false;   // shrinking made it smaller than the session it came from
  bool minimal = false;  // shrinking finished within its budget: 1-minimal by lines
  // What the reports draw, kept here so that rendering runs nothing: the
  // reference's run of input, and where actual parts from it.
  ReferenceRun reference;
  Difference difference{};
};

// Keeps the reference's run of the counterexample's input in it, and where
// its actual output parts from that run.
void keepReference(Counterexample& example, ReferenceRun reference, bool strict);

// How a program did on one behaviour, when it is marked by behaviour.
struct BehaviourResult {
  bool passed = true;
  double weight = 1;
  std::size_t sessions = 0;                      // the sessions that try it
  std::size_t failed = 0;                        // those charged with it (Charges.h)
  std::optional<Counterexample> counterexample;  // its first failing session, shrunk

  double mark() const { return passed ? weight : 0; }
};

struct ProgramVerdict {
  std::string program;
  std::string name;  // what reports call it: the student, else the program
  Verdict verdict = Verdict::Pass;
  std::size_t sessionsRun = 0;
  std::string detail;  // the signal, the limit hit, or why it cannot start
  std::optional<Counterexample> counterexample;
  std::string failedSessionName;  // the first failing session's, when one failed
  std::string compileErrors;      // the compiler's first lines (compile-error)
  std::string compileWarnings;    // its first lines when it compiled with warnings
  // The index of the first failing session; sessions.size() when none failed.
  std::size_t failedSession = 0;
  // Marks by behaviour (JudgeSettings::score): the weights of the behaviours
  // that some session tries, and of those passed.
  bool scored = false;
  std::array<BehaviourResult, kBehaviourCount> behaviours;
  double score = 0;
  double maxScore = 0;
  // Sessions not run: it used its time (JudgeSettings::programTime).
  std::size_t sessionsLeftOut = 0;
  // The most any of its sessions' runs took.
  long long cpuMilliseconds = 0;
  long long wallMilliseconds = 0;
  long long maxResidentKib = 0;
};

#endif
