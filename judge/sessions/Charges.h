#ifndef CHARGES_H
#define CHARGES_H

// Where a session's faults are charged: each once, to the round that made
// it. Every round is judged on its own answer (RoundsRead.h). A wrong one
// is its own round's fault when the program's queue was in step before it
// or when no queue gives that answer; else the fault is the round's after
// which the probes (Probes.h) first found the queue out of step. A run that
// crashed, hung or lost its output is charged to the first round whose
// session, cut just after it and ended there, does the same. A behaviour
// passes a session only where one of its rounds was judged right.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "running/ProgramRunner.h"
#include "sessions/Behaviours.h"
#include "sessions/Probes.h"
#include "sessions/ReferenceRun.h"

enum class ChargeReason {
  kAnswer,   // the round's own answer is wrong
  kQueue,    // the round left the queue out of step, which later rounds show
  kStopped,  // the session cut after the round crashes, hangs or loses its output
  kPrompt,   // the prompt is not the reference's
  kEnd,      // exit status or standard error
};

struct Charge {
  Behaviour behaviour;
  std::size_t round;  // 1-based, of the session
  ChargeReason reason;
  std::optional<ProbeEvidence> evidence;  // kQueue
  int marker = 0;                         // kQueue: the insert that showed it, if one did
  std::string detail;                     // kStopped, kEnd: how the run ended
};

struct SessionMarks {
  std::array<bool, kBehaviourCount> tried{};
  std::array<bool, kBehaviourCount> right{};  // judged right, and charged nothing
  std::vector<Charge> charges;                // each behaviour's first, in round order

  const Charge* chargeOf(Behaviour behaviour) const;
};

// What charging asks of the program and the judge.
struct ChargeContext {
  bool strict = false;
  bool allowStderr = false;
  // Runs the program on more input (a session cut short, probed, laid out
  // plainly), with the limits that input's reference run gives.
  std::function<RunResult(const std::string& input, const ReferenceRun& reference)> run;
  // The program's probe trust (Probes.h), worked out once when first asked.
  std::function<const ProbeTrust&()> trust;
  // How a run that did not exit by itself ended: "killed by SIGABRT".
  std::function<std::string(const RunResult& run)> howItEnded;
};

// A session the program passed: every behaviour it tries, right.
SessionMarks passedSession(const ReferenceRun& reference, std::string_view input);

// A session the program's run failed (it started, and differs somewhere).
SessionMarks chargeSession(std::string_view input, const ReferenceRun& reference,
                           const RunResult& run, const ChargeContext& context);

// Runs the trust session and reads which probes tell of the queue.
ProbeTrust probeTrust(const ChargeContext& context);

#endif
