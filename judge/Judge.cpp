#include "Judge.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "Quoting.h"
#include "running/Orphans.h"
#include "running/RunUsers.h"
#include "sessions/Charges.h"
#include "sessions/Explain.h"
#include "sessions/ReferenceRun.h"
#include "sessions/Shrink.h"

namespace {

struct Outcome {
  Verdict verdict = Verdict::Pass;
  std::string detail;
  RunResult run;
  Difference difference{true, 0, 0, 0, 0};  // where its output parts from the reference's
};

constexpr const char* kWritesToStderr = "it writes to standard error";

// The first lines a program wrote to standard error, quoted, or nothing.
std::string stderrQuoted(const RunResult& run) {
  if (run.errorBytes == 0) return "";
  return "Its standard error began (" + std::to_string(run.errorBytes) +
         (run.errorBytes == 1 ? " byte" : " bytes") + " in all):\n" +
         quotedLines(run.errors, kErrorLinesShown);
}

// A time in seconds, as a person says it: "20 s", "2.5 s".
std::string wholeSeconds(std::chrono::milliseconds time) {
  std::string text = std::to_string(time.count() / 1000);
  if (time.count() % 1000 != 0) {
    std::string fraction = std::to_string(1000 + time.count() % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " s";
}

std::string signalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

// How a run that did not exit by itself ended, as a verdict and its detail.
std::pair<Verdict, std::string> howItStopped(const RunResult& run, const RunLimits& limits) {
  switch (run.ending) {
    case RunResult::Ending::NotStarted:
      return {Verdict::Error, std::string("cannot be started: ") + std::strerror(run.value)};
    case RunResult::Ending::CpuLimit:
      return {Verdict::Timeout,
              "used " + std::to_string(limits.cpuTime.count()) + " ms of CPU time"};
    case RunResult::Ending::TimedOut:
      return {Verdict::Timeout, "waited " + wholeSeconds(limits.wallTime) + " without finishing"};
    case RunResult::Ending::OutputLimit:
      return {Verdict::OutputLimit,
              "wrote more than " + std::to_string(limits.outputLimit) + " bytes"};
    case RunResult::Ending::RunnerEnded:
      return {Verdict::Crash, "it ended the process that started it"};
    case RunResult::Ending::Signaled: {
      std::string detail = "killed by " + signalName(run.value);
      if (run.memoryLimitHit)
        detail += " at the memory limit: its processes held " +
                  std::to_string(kRunMemoryBytes >> 20) + " MiB together";
      else if (run.value == SIGXFSZ)
        detail += " at the file-size limit: it wrote a file past " +
                  std::to_string(kRunFileBytes >> 20) + " MiB";
      return {Verdict::Crash, detail};
    }
    case RunResult::Ending::Exited:
      break;
  }
  return {Verdict::Pass, ""};
}

Outcome compare(RunResult run, const ReferenceRun& expected, const JudgeSettings& settings) {
  Outcome outcome;
  outcome.difference = firstDifference(expected, run.output, settings.strict);
  std::tie(outcome.verdict, outcome.detail) = howItStopped(run, settings.limits);
  switch (run.ending) {
    case RunResult::Ending::Exited:
      if (run.value != expected.status) {
        outcome.verdict = Verdict::Fail;
        outcome.detail =
            "exit status " + std::to_string(run.value) + ", not " + std::to_string(expected.status);
      }
      if (const Difference& difference = outcome.difference; !difference.same) {
        outcome.verdict = Verdict::Fail;
        outcome.detail = "the output differs from round " + std::to_string(difference.step) +
                         (outcome.detail.empty() ? "" : "; " + outcome.detail);
      }
      if (run.errorBytes > 0 && !settings.allowStderr) {
        outcome.verdict = Verdict::Fail;
        outcome.detail += (outcome.detail.empty() ? "" : "; ") + std::string(kWritesToStderr);
      }
      break;
    default:
      break;
  }
  outcome.run = std::move(run);
  return outcome;
}

// Calls work(index, worker) for each index below count on jobs threads;
// each thread, worker 0 to jobs - 1, takes the next index as it is free.
// With a worker for each processor it may use (the judge's default), each
// worker keeps to one: its runner and the runner's runs, which it starts,
// inherit that, so the hand-overs between them wake a processor that is
// already awake. Fewer workers are not pinned, so that two judges at once
// do not crowd onto the same processors. A failure of the judge's own (a
// runner that ended, no descriptor left) stops every worker and is thrown
// again once all have stopped: it is the teacher's, never a student's.
void parallelFor(std::size_t count, int jobs, const std::function<void(std::size_t, int)>& work) {
  cpu_set_t allowed;
  std::vector<int> processors;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
  const bool pin = static_cast<std::size_t>(jobs) == processors.size();
  std::atomic<std::size_t> next{0};
  std::mutex guard;
  std::exception_ptr failure;
  std::vector<std::thread> threads;
  for (int worker = 0; worker < jobs && static_cast<std::size_t>(worker) < count; ++worker)
    threads.emplace_back([&, worker] {
      if (pin) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processors[worker], &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
      }
      try {
        for (std::size_t i; (i = next++) < count;) work(i, worker);
      } catch (...) {
        next = count;
        const std::lock_guard<std::mutex> lock(guard);
        if (!failure) failure = std::current_exception();
      }
    });
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

// The limit of a run's output: 1 MiB, or 16 times what it should write.
RunLimits limitsFor(const RunLimits& base, const ReferenceRun& expected) {
  RunLimits limits = base;
  limits.outputLimit = std::max<std::size_t>(std::size_t{1} << 20, 16 * expected.output.size());
  return limits;
}

// A shrunk session must ask only what its session asked: a default one
// stays fixed for every program, a teacher's keeps its ending.
bool admissible(const ReferenceRun& run, const Session& original, const ReferenceRun& originalRun) {
  switch (original.kind) {
    case SessionKind::Strict:
      return true;
    case SessionKind::Teacher: {
      // Its ending, and its first create when it has one.
      const auto createsFirst = [](const ReferenceRun& r) {
        return r.steps.size() > 1 && r.steps.front().outcome == RoundOutcome::kCreated;
      };
      return run.endingChoice.has_value() == originalRun.endingChoice.has_value() &&
             (!createsFirst(originalRun) || createsFirst(run));
    }
    default:
      return fixedForEveryProgram(run);
  }
}

// The CPU time a run counts against a budget: a run that waited counts
// the time it waited, which a loaded machine does not change either.
long long budgetSpent(const RunResult& run, const RunLimits& limits) {
  return run.ending == RunResult::Ending::TimedOut ? limits.wallTime.count() : run.cpuMilliseconds;
}

// What charging asks of a program, run by runner; the CPU time of its runs
// is added to spent when given.
ChargeContext chargeContext(ProgramRunner& runner, const JudgeSettings& settings,
                            std::function<const ProbeTrust&()> trust, long long* spent = nullptr) {
  ChargeContext context;
  context.strict = settings.strict;
  context.allowStderr = settings.allowStderr;
  context.run = [&runner, &settings, spent](const std::string& input,
                                            const ReferenceRun& reference) {
    const RunLimits limits = limitsFor(settings.limits, reference);
    RunResult run = runner.run(input, limits);
    if (spent != nullptr) *spent += budgetSpent(run, limits);
    return run;
  };
  context.trust = std::move(trust);
  context.howItEnded = [&settings](const RunResult& run) {
    return howItStopped(run, settings.limits).second;
  };
  return context;
}

// The charge a behaviour gets in a session's run, if it gets one; the CPU
// time of the runs charging takes is added to spent.
using ChargeOf =
    std::function<std::optional<Charge>(const std::string& input, const ReferenceRun& reference,
                                        const RunResult& run, long long* spent)>;

// A failing session as shrinking leaves it: its input, how its last failing
// run went, and the charge of that run.
struct Shrinking {
  std::string input;
  Outcome last;
  std::optional<Charge> charge;
};

// Shrinks state's failing session within the budget, each try failing the
// way the session did, and notes in example how it went.
void shrinkFailing(Shrinking& state, Counterexample& example, const Session& session,
                   const Outcome& failed, const ReferenceRun& expected, ProgramRunner& runner,
                   const JudgeSettings& settings, const std::function<bool()>& outOfTime,
                   const ChargeOf& chargeOf) {
  long long cpuSpent = 0;  // by the tries, which a loaded machine does not stretch
  // The session's ending stays as it is; what comes before it shrinks.
  const std::size_t endingBegin = expected.steps.back().input.begin;
  const StillFails stillFails = [&](const std::string& candidate) {
    const ReferenceRun reference = runReference(candidate);
    if (!admissible(reference, session, expected)) return false;
    const RunLimits limits = limitsFor(settings.limits, reference);
    Outcome outcome = compare(runner.run(candidate, limits), reference, settings);
    cpuSpent += budgetSpent(outcome.run, limits);
    // It must fail the same way: a crash stays a crash, and a timeout a
    // timeout, each try with a timeout of its own.
    if (outcome.verdict != failed.verdict) return false;
    std::optional<Charge> charged;
    if (chargeOf && !(charged = chargeOf(candidate, reference, outcome.run, &cpuSpent)))
      return false;
    state.last = std::move(outcome);
    state.charge = std::move(charged);
    return true;
  };
  const auto started = std::chrono::steady_clock::now();
  const auto spent = [&] {
    // Past the program's time, no try is left.
    if (outOfTime()) return settings.shrinkTime;
    return std::chrono::milliseconds(cpuSpent);
  };
  const ShrinkBudget budget{4000, settings.shrinkTime, spent, [](const std::string& candidate) {
                              return elementTexts(runReference(candidate), candidate);
                            }};
  const Shrunk shrunk = shrinkSession(session.input.substr(0, endingBegin),
                                      session.input.substr(endingBegin), stillFails, budget);
  example.shrinkMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - started)
                                   .count();
  state.input = shrunk.input;
  example.shrinkTries = shrunk.tries;
  example.minimal = shrunk.complete;
  // The last failing try may not be the result: run it once more.
  if (!stillFails(state.input)) {
    state.input = session.input;
    state.last = failed;
    example.minimal = false;
    if (chargeOf) state.charge = chargeOf(state.input, expected, failed.run, &cpuSpent);
  }
  example.shrunk = state.input.size() < session.input.size();
}

// The counterexample's session, outputs, mistake and explanation, from the
// failing session as shrinking left it.
void explainFailing(Counterexample& example, const Shrinking& state,
                    const JudgeSettings& settings) {
  const Outcome& last = state.last;
  const ReferenceRun reference = runReference(state.input);
  example.input = state.input;
  example.expected = reference.output;
  example.actual = last.run.output;
  example.errors = last.run.errors;
  example.expectedStatus = reference.status;
  if (last.run.ending == RunResult::Ending::Exited) example.actualStatus = last.run.value;
  example.step = last.difference.step;
  const bool killed = last.run.ending != RunResult::Ending::Exited;
  if (state.charge) {
    example.step = state.charge->round;
    example.found = howCharged(*state.charge);
    example.mistake = mistakeOf(*state.charge, reference, last.run.output, settings.strict);
    example.explanation =
        explainCharge(state.input, reference, last.run.output, *state.charge, settings.strict) +
        stderrQuoted(last.run);
  } else {
    example.mistake = answerMistake(reference, last.run.output, example.step, settings.strict);
    std::string how = last.verdict == Verdict::Fail && last.run.value != reference.status
                          ? "your program exits with status " + std::to_string(last.run.value) +
                                ", the reference with " + std::to_string(reference.status)
                      : last.verdict == Verdict::Fail ? ""
                                                      : last.detail;
    if (last.verdict == Verdict::Fail && last.run.errorBytes > 0 && !settings.allowStderr)
      how += (how.empty() ? "" : "; and ") +
             std::string("your program writes to standard error, ") +
             "where the exercise writes nothing (--allow-stderr lets it)";
    example.explanation =
        explainFailure(state.input, reference, last.run.output, how, settings.strict, killed) +
        stderrQuoted(last.run);
  }
  keepReference(example, reference, settings.strict);
}

// Shrinks a failing session and explains it. detail becomes the shrunk
// session's own, so that the summary line and the explanation speak of the
// same session and round. With chargeOf, the shrunk session must still be
// charged to its behaviour, and the explanation starts where it is.
Counterexample shrinkAndExplain(const Session& session, const Outcome& failed,
                                const ReferenceRun& expected, ProgramRunner& runner,
                                const JudgeSettings& settings, std::string* detail,
                                const std::function<bool()>& outOfTime,
                                const ChargeOf& chargeOf = nullptr,
                                std::optional<Charge> charge = std::nullopt) {
  Shrinking state{session.input, failed, std::move(charge)};
  Counterexample example;
  example.session = session.name;
  example.kind = session.kind;
  if (settings.shrink && !outOfTime())
    shrinkFailing(state, example, session, failed, expected, runner, settings, outOfTime, chargeOf);
  explainFailing(example, state, settings);
  *detail = state.last.detail;
  return example;
}

// Room, in a process limit that a user's judges share, for the runs of
// another judge of that user.
constexpr std::uint64_t kOtherJudgesProcesses = 1024;

// The wall-clock time a program's runs have taken, from its first on, and
// whether one has timed out: only a program that has is held to its time,
// so that a slow machine never leaves out a correct program's sessions.
struct ProgramClock {
  std::once_flag started;
  std::chrono::steady_clock::time_point at;
  std::atomic<bool> began{false};
  std::atomic<bool> timedOut{false};
  std::atomic<std::size_t> leftOut{0};

  void start() {
    std::call_once(started, [this] {
      at = std::chrono::steady_clock::now();
      began = true;
    });
  }
  bool outOfTime(std::chrono::milliseconds budget) const {
    return budget.count() > 0 && timedOut && began &&
           std::chrono::steady_clock::now() - at >= budget;
  }
};

// What a program's sessions showed of each behaviour: how many try it,
// are charged with it, and judged it right; and the first session charged
// with each, with how its run went and the charge.
struct Tally {
  std::array<std::size_t, kBehaviourCount> tried{};
  std::array<std::size_t, kBehaviourCount> charged{};
  std::array<std::size_t, kBehaviourCount> right{};
  std::array<std::size_t, kBehaviourCount> firstOf;
  std::array<Outcome, kBehaviourCount> outcomeOf;
  std::array<std::optional<Charge>, kBehaviourCount> chargeOf;

  Tally() { firstOf.fill(SIZE_MAX); }

  void add(std::size_t session, const SessionMarks& marks, const Outcome& outcome) {
    for (std::size_t b = 0; b < kBehaviourCount; ++b) {
      tried[b] += marks.tried[b] ? 1 : 0;
      right[b] += marks.right[b] ? 1 : 0;
    }
    for (const Charge& charge : marks.charges) {
      const auto b = static_cast<std::size_t>(charge.behaviour);
      ++charged[b];
      if (session < firstOf[b]) {
        firstOf[b] = session;
        outcomeOf[b] = outcome;
        chargeOf[b] = charge;
      }
    }
  }
};

// A program's marks, worked out after its verdict: each behaviour that some
// session tries passes when no session was charged with it and one judged
// it right; one that could not run, or was never judged, passes none.
void markBehaviours(ProgramVerdict* verdict, const Tally& tally,
                    const std::array<std::size_t, kBehaviourCount>& tried, const Weights& weights) {
  const bool ran = verdict->verdict != Verdict::Error && verdict->verdict != Verdict::CompileError;
  verdict->scored = true;
  verdict->score = 0;
  verdict->maxScore = 0;
  for (std::size_t b = 0; b < kBehaviourCount; ++b) {
    BehaviourResult& result = verdict->behaviours[b];
    result.sessions = tried[b];
    result.failed = tally.charged[b];
    result.passed = ran && result.failed == 0 && tally.right[b] > 0;
    result.weight = weights[b];
    if (tried[b] == 0) continue;
    verdict->maxScore += result.weight;
    verdict->score += result.mark();
  }
}

// The mistakes a class shares, a task for each behaviour.
std::vector<MistakeGroup> sharedMistakes(
    const std::vector<ProgramVerdict>& verdicts, int jobs,
    const std::function<bool(std::size_t, int, Behaviour, const Counterexample&)>& failsSameWay) {
  std::vector<std::vector<MistakeGroup>> byBehaviour(kBehaviourCount);
  parallelFor(kBehaviourCount, jobs, [&](std::size_t b, int worker) {
    byBehaviour[b] =
        groupsOfBehaviour(verdicts, static_cast<Behaviour>(b),
                          [&](std::size_t p, Behaviour behaviour, const Counterexample& example) {
                            return failsSameWay(p, worker, behaviour, example);
                          });
  });
  std::vector<MistakeGroup> groups;
  for (std::vector<MistakeGroup>& of : byBehaviour)
    for (MistakeGroup& group : of) groups.push_back(std::move(group));
  sortGroups(&groups);
  return groups;
}

}  // namespace

bool fixedForEveryProgram(const std::string& input) {
  return fixedForEveryProgram(runReference(input));
}

bool fixedForEveryProgram(const ReferenceRun& run) {
  if (!run.endingChoice) return false;
  // Its first round creates the queue, or ends the session at once.
  if (run.steps.size() > 1 && run.steps.front().outcome != RoundOutcome::kCreated) return false;
  // A number beyond 32 bits, or a sign that no digit follows, is read in a
  // way of the program's own.
  for (const ReferenceStep& step : run.steps) {
    if (step.failure == ReadFailure::kOutOfRange) return false;
    if (step.failure == ReadFailure::kNotANumber && step.unread.end > step.unread.begin)
      return false;
  }
  return true;
}

unsigned runUserBase(const JudgeSettings& settings, const SandboxPlan& plan) {
  if (geteuid() != 0 || (!plan.bwrap.empty() && !plan.forAUser)) return 0;
  return settings.runUserBase != 0 ? settings.runUserBase : kDefaultRunUserBase;
}

std::vector<ProgramVerdict> judgePrograms(const std::vector<std::string>& programs,
                                          const std::vector<Session>& sessions,
                                          const SandboxPlan& plan, const JudgeSettings& settings) {
  std::vector<Submission> submissions;
  submissions.reserve(programs.size());
  for (const std::string& program : programs) submissions.push_back(namedProgram(program));
  return judgeSubmissions(submissions, sessions, plan, settings).verdicts;
}

namespace {

// Runs that share the judge's user count all its processes against their
// limit: what it ran already, and each worker's runner and run. So each
// run may have kRunProcesses beyond those, however large the class;
// another judge of the same user starting later has room too.
SandboxPlan planForRuns(const SandboxPlan& plan, unsigned userBase, int jobs) {
  SandboxPlan runsPlan = plan;
  if (userBase == 0 && geteuid() != 0)
    runsPlan.processLimit = processesByUser()[getuid()] +
                            static_cast<std::uint64_t>(jobs) * (kRunProcesses + 4) +
                            kOtherJudgesProcesses;
  return runsPlan;
}

// A first failing session to shrink: the program's own, or the first
// charged with one of its behaviours.
struct ShrinkTask {
  std::size_t program;
  std::size_t behaviour;  // kBehaviourCount: the program's first failing session
  std::string detail;
};

// One judging of a class: what the phases (building, running every
// session, shrinking, grouping) share.
class ClassJudging {
 public:
  ClassJudging(const std::vector<Submission>& submissions, const std::vector<Session>& sessions,
               const SandboxPlan& plan, const JudgeSettings& settings);

  void buildSources();
  void runSessions();
  std::vector<ShrinkTask> settleVerdicts();
  void shrink(std::vector<ShrinkTask>& tasks);
  std::vector<MistakeGroup> groups();
  std::vector<ProgramVerdict> verdicts() { return std::move(verdicts_); }

 private:
  const ReferenceRun& reference(std::size_t s);
  std::array<std::size_t, kBehaviourCount> behavioursTriedByAll();
  ProgramRunner& runnerFor(int worker, std::size_t p);
  ChargeContext contextFor(std::size_t p, ProgramRunner& runner, long long* spent);
  void judgeSession(std::size_t p, std::size_t s, int worker);
  void record(std::size_t p, std::size_t s, Outcome outcome, const SessionMarks& marks);
  void settle(std::size_t p, const std::array<std::size_t, kBehaviourCount>& tried,
              std::vector<ShrinkTask>* tasks);
  void shrinkOne(ShrinkTask& task, int worker);
  void takeCounterexamples(std::vector<ShrinkTask>& tasks);
  bool failsSameWay(std::size_t p, int worker, Behaviour behaviour, const Counterexample& example);
  bool outOfTime(std::size_t p) const { return clocks_[p].outOfTime(settings_.programTime); }

  const std::vector<Submission>& submissions_;
  const std::vector<Session>& sessions_;
  const JudgeSettings& settings_;
  const int jobs_;
  const RunUsers users_;
  const SandboxPlan runsPlan_;
  // Each session's reference run, made by the first worker that needs it:
  // spread among the runs rather than all at once, where the threads'
  // first allocations would contend in the kernel.
  std::vector<ReferenceRun> expected_;
  std::vector<std::once_flag> made_;
  std::vector<ProgramVerdict> verdicts_;
  std::vector<std::string> programs_;  // each as it runs: a source's build
  std::optional<BuildFolder> builds_;  // where those builds are, while the class is judged
  // What each program's failing sessions were: the first of all
  // (firstFailure) with how it went; and when marked, what every session
  // showed of each behaviour (its tally).
  std::vector<Outcome> firstOutcomes_;
  std::vector<Tally> tallies_;
  std::vector<std::atomic<std::size_t>> firstFailure_;
  std::vector<ProgramClock> clocks_;
  // Which probes tell of each program's queue, found once when first needed.
  std::vector<std::once_flag> trustFound_;
  std::vector<ProbeTrust> trusts_;
  // Each worker keeps one runner (one sandbox) alive at a time.
  struct Current {
    std::size_t program = SIZE_MAX;
    std::unique_ptr<ProgramRunner> runner;
  };
  std::vector<Current> current_;
  std::mutex guard_;  // over what record() writes
};

ClassJudging::ClassJudging(const std::vector<Submission>& submissions,
                           const std::vector<Session>& sessions, const SandboxPlan& plan,
                           const JudgeSettings& settings)
    : submissions_(submissions),
      sessions_(sessions),
      settings_(settings),
      jobs_(std::max(settings.jobs, 1)),
      users_(runUserBase(settings, plan), jobs_),
      runsPlan_(planForRuns(plan, runUserBase(settings, plan), jobs_)),
      expected_(sessions.size()),
      made_(sessions.size()),
      verdicts_(submissions.size()),
      programs_(submissions.size()),
      firstOutcomes_(submissions.size()),
      tallies_(submissions.size()),
      firstFailure_(submissions.size()),
      clocks_(submissions.size()),
      trustFound_(submissions.size()),
      trusts_(submissions.size()) {
  for (std::size_t p = 0; p < submissions.size(); ++p) {
    const Submission& submission = submissions[p];
    verdicts_[p].program = programs_[p] = submission.folder.empty() || submission.program.empty()
                                              ? submission.program
                                              : submission.folder + "/" + submission.program;
    verdicts_[p].name = submissions[p].student;
    if (!submissions[p].problem.empty()) {
      verdicts_[p].verdict = Verdict::Error;
      verdicts_[p].detail = submissions[p].problem;
    }
  }
}

const ReferenceRun& ClassJudging::reference(std::size_t s) {
  std::call_once(made_[s], [&] { expected_[s] = runReference(sessions_[s].input); });
  return expected_[s];
}

// Which behaviours some session tries: those alone are marked.
std::array<std::size_t, kBehaviourCount> ClassJudging::behavioursTriedByAll() {
  std::array<std::size_t, kBehaviourCount> tried{};
  for (std::size_t s = 0; s < sessions_.size(); ++s) {
    const auto inSession = behavioursTried(reference(s), sessions_[s].input);
    for (std::size_t b = 0; b < kBehaviourCount; ++b) tried[b] += inSession[b] ? 1 : 0;
  }
  return tried;
}

// Submissions are made first, on the workers, as their users: a
// student's folder taken in and built, a source named compiled; then
// whatever cannot be started is an error, judged on nothing.
void ClassJudging::buildSources() {
  const std::size_t count = verdicts_.size();
  const auto toBuild = [&](std::size_t p) {
    return verdicts_[p].verdict == Verdict::Pass &&
           (!submissions_[p].folder.empty() || submissions_[p].making != Making::kAsHandedIn);
  };
  for (std::size_t p = 0; p < count && !builds_; ++p)
    if (toBuild(p)) builds_.emplace();
  if (builds_)
    parallelFor(count, jobs_, [&](std::size_t p, int worker) {
      if (!toBuild(p)) return;
      const Built built =
          builds_->build(submissions_[p], p, settings_.build, runsPlan_, users_.of(worker));
      programs_[p] = built.program;
      verdicts_[p].compileWarnings = built.warnings;
      if (!built.problem.empty()) {
        verdicts_[p].verdict = Verdict::Error;
        verdicts_[p].detail = built.problem;
      } else if (built.program.empty()) {
        verdicts_[p].verdict = Verdict::CompileError;
        verdicts_[p].detail = "it does not compile";
        verdicts_[p].compileErrors = built.diagnostics;
      }
    });
  for (std::size_t p = 0; p < count; ++p) {
    firstFailure_[p] = sessions_.size();
    if (verdicts_[p].verdict != Verdict::Pass) {
      firstFailure_[p] = 0;
    } else if (const auto why = cannotRun(programs_[p], settings_.interpreters)) {
      verdicts_[p].verdict = Verdict::Error;
      verdicts_[p].detail = *why;
      firstFailure_[p] = 0;
    }
  }
}

ProgramRunner& ClassJudging::runnerFor(int worker, std::size_t p) {
  Current& mine = current_[worker];
  if (mine.program != p || !mine.runner) {
    mine.runner.reset();  // the last program's sandbox ends first
    mine.runner = std::make_unique<ProgramRunner>(programs_[p], runsPlan_, users_.of(worker));
    mine.program = p;
  }
  return *mine.runner;
}

// How charging runs program p, on runner.
ChargeContext ClassJudging::contextFor(std::size_t p, ProgramRunner& runner, long long* spent) {
  return chargeContext(
      runner, settings_,
      [this, p, &runner, spent]() -> const ProbeTrust& {
        std::call_once(trustFound_[p], [&] {
          trusts_[p] = probeTrust(chargeContext(runner, settings_, {}, spent));
        });
        return trusts_[p];
      },
      spent);
}

void ClassJudging::judgeSession(std::size_t p, std::size_t s, int worker) {
  if (verdicts_[p].verdict != Verdict::Pass || (!settings_.score && s >= firstFailure_[p])) return;
  if (outOfTime(p)) {
    ++clocks_[p].leftOut;
    return;
  }
  clocks_[p].start();
  ProgramRunner& runner = runnerFor(worker, p);
  const RunLimits limits = limitsFor(settings_.limits, reference(s));
  Outcome outcome = compare(runner.run(sessions_[s].input, limits), reference(s), settings_);
  if (outcome.verdict == Verdict::Timeout) clocks_[p].timedOut = true;
  SessionMarks marks;
  if (settings_.score)
    marks = outcome.verdict == Verdict::Pass
                ? passedSession(reference(s), sessions_[s].input)
                : chargeSession(sessions_[s].input, reference(s), outcome.run,
                                contextFor(p, runner, nullptr));
  record(p, s, std::move(outcome), marks);
}

void ClassJudging::record(std::size_t p, std::size_t s, Outcome outcome,
                          const SessionMarks& marks) {
  const std::lock_guard<std::mutex> lock(guard_);
  ProgramVerdict& verdict = verdicts_[p];
  verdict.cpuMilliseconds = std::max(verdict.cpuMilliseconds, outcome.run.cpuMilliseconds);
  verdict.wallMilliseconds = std::max(verdict.wallMilliseconds, outcome.run.wallMilliseconds);
  verdict.maxResidentKib = std::max(verdict.maxResidentKib, outcome.run.maxResidentKib);
  if (settings_.score) tallies_[p].add(s, marks, outcome);
  if (outcome.verdict != Verdict::Pass && s < firstFailure_[p]) {
    firstFailure_[p] = s;
    firstOutcomes_[p] = std::move(outcome);
  }
}

// Program-major order, in stretches of sessions: the workers share out
// one program's stretches, then the next program's, so that each worker
// keeps one runner (one sandbox) alive at a time whatever the class's
// size; a program's later sessions are skipped once an earlier one
// failed, unless every session is marked. A large class gets a few
// stretches a program, as starting a sandbox costs more than a run; a
// small one, enough for every worker.
void ClassJudging::runSessions() {
  const std::size_t count = verdicts_.size();
  const std::size_t stretches = std::clamp<std::size_t>(
      (4 * static_cast<std::size_t>(jobs_) + count - 1) / std::max<std::size_t>(count, 1), 2,
      std::max<std::size_t>(sessions_.size(), 1));
  const std::size_t stretch = (sessions_.size() + stretches - 1) / stretches;
  current_.resize(jobs_);
  parallelFor(count * stretches, jobs_, [&](std::size_t task, int worker) {
    const std::size_t p = task / stretches;
    const std::size_t from = task % stretches * stretch;
    for (std::size_t s = from; s < std::min(from + stretch, sessions_.size()); ++s)
      judgeSession(p, s, worker);
  });
  current_.clear();
}

// Each program's verdict and marks are settled; what is to be shrunk is
// each failing program's first failing session, and when marked, the first
// session charged with each behaviour it fails.
std::vector<ShrinkTask> ClassJudging::settleVerdicts() {
  std::array<std::size_t, kBehaviourCount> tried{};
  if (settings_.score) tried = behavioursTriedByAll();
  std::vector<ShrinkTask> tasks;
  for (std::size_t p = 0; p < verdicts_.size(); ++p) settle(p, tried, &tasks);
  return tasks;
}

void ClassJudging::settle(std::size_t p, const std::array<std::size_t, kBehaviourCount>& tried,
                          std::vector<ShrinkTask>* tasks) {
  ProgramVerdict& verdict = verdicts_[p];
  const std::size_t first = firstFailure_[p];
  // The sessions judged: every one, or those up to the first failure.
  // Which later ones also ran depends on how the workers were scheduled,
  // so they are not counted, and a seed gives the same report whatever
  // --jobs.
  verdict.sessionsLeftOut = clocks_[p].leftOut;
  verdict.sessionsRun = settings_.score ? sessions_.size() - verdict.sessionsLeftOut
                                        : std::min(first + 1, sessions_.size());
  verdict.failedSession = first;
  const bool ran = verdict.verdict != Verdict::Error && verdict.verdict != Verdict::CompileError;
  if (ran && first < sessions_.size()) {
    verdict.failedSessionName = sessions_[first].name;
    verdict.verdict = firstOutcomes_[p].verdict;
    verdict.detail = firstOutcomes_[p].detail;
  }
  if (settings_.score) markBehaviours(&verdict, tallies_[p], tried, settings_.weights);
  if (!ran) {
    verdict.sessionsRun = 0;  // it could not run at all
    verdict.failedSession = sessions_.size();
    return;
  }
  if (first == sessions_.size()) return;
  bool firstIsABehaviours = false;
  for (std::size_t b = 0; b < kBehaviourCount && settings_.score; ++b)
    if (tallies_[p].firstOf[b] != SIZE_MAX) {
      tasks->push_back({p, b, ""});
      firstIsABehaviours = firstIsABehaviours || tallies_[p].firstOf[b] == first;
    }
  if (!firstIsABehaviours) tasks->push_back({p, kBehaviourCount, ""});
}

// Each task on its own, so that a program with many failed behaviours
// keeps no worker busy while the others wait.
void ClassJudging::shrink(std::vector<ShrinkTask>& tasks) {
  current_.resize(jobs_);
  parallelFor(tasks.size(), jobs_, [&](std::size_t t, int worker) { shrinkOne(tasks[t], worker); });
  current_.clear();
  takeCounterexamples(tasks);
  for (ProgramVerdict& verdict : verdicts_)
    if (verdict.sessionsLeftOut > 0)
      verdict.detail += "; " + std::to_string(verdict.sessionsLeftOut) + " of its sessions " +
                        (verdict.sessionsLeftOut == 1 ? "was" : "were") +
                        " left out: once a run timed out, its runs had " +
                        wholeSeconds(settings_.programTime);
}

void ClassJudging::shrinkOne(ShrinkTask& task, int worker) {
  const std::size_t p = task.program;
  ProgramRunner& runner = runnerFor(worker, p);
  const auto outOfItsTime = [&] { return outOfTime(p); };
  if (task.behaviour == kBehaviourCount) {
    const std::size_t s = firstFailure_[p];
    verdicts_[p].counterexample = shrinkAndExplain(sessions_[s], firstOutcomes_[p], reference(s),
                                                   runner, settings_, &task.detail, outOfItsTime);
    return;
  }
  const std::size_t b = task.behaviour;
  const Tally& tally = tallies_[p];
  const std::size_t at = tally.firstOf[b];
  // Charging a try counts against the shrinking budget too.
  const ChargeOf chargeOf = [&](const std::string& input, const ReferenceRun& reference,
                                const RunResult& run, long long* spent) -> std::optional<Charge> {
    const SessionMarks marks = chargeSession(input, reference, run, contextFor(p, runner, spent));
    const Charge* charge = marks.chargeOf(static_cast<Behaviour>(b));
    return charge ? std::optional<Charge>(*charge) : std::nullopt;
  };
  verdicts_[p].behaviours[b].counterexample =
      shrinkAndExplain(sessions_[at], tally.outcomeOf[b], reference(at), runner, settings_,
                       &task.detail, outOfItsTime, chargeOf, tally.chargeOf[b]);
}

// The program's counterexample: that of the first behaviour charged in its
// first failing session.
void ClassJudging::takeCounterexamples(std::vector<ShrinkTask>& tasks) {
  for (ShrinkTask& task : tasks) {
    ProgramVerdict& verdict = verdicts_[task.program];
    const bool programs = task.behaviour == kBehaviourCount;
    if (verdict.counterexample && !programs) continue;
    if (!programs) {
      if (tallies_[task.program].firstOf[task.behaviour] != firstFailure_[task.program]) continue;
      verdict.counterexample = verdict.behaviours[task.behaviour].counterexample;
    }
    verdict.detail = std::move(task.detail);
  }
}

// Whether program p fails another's session of a behaviour as the other
// did: run on a runner of its own, and charged.
bool ClassJudging::failsSameWay(std::size_t p, int worker, Behaviour behaviour,
                                const Counterexample& example) {
  ProgramRunner runner(programs_[p], runsPlan_, users_.of(worker));
  const ReferenceRun expected = runReference(example.input);
  const Outcome outcome = compare(runner.run(example.input, limitsFor(settings_.limits, expected)),
                                  expected, settings_);
  if (outcome.verdict == Verdict::Pass) return false;
  const SessionMarks marks =
      chargeSession(example.input, expected, outcome.run, contextFor(p, runner, nullptr));
  const Charge* charge = marks.chargeOf(behaviour);
  return charge != nullptr &&
         mistakeOf(*charge, expected, outcome.run.output, settings_.strict) == example.mistake;
}

std::vector<MistakeGroup> ClassJudging::groups() {
  return sharedMistakes(
      verdicts_, jobs_,
      [this](std::size_t p, int worker, Behaviour behaviour, const Counterexample& example) {
        return failsSameWay(p, worker, behaviour, example);
      });
}

}  // namespace

ClassJudged judgeSubmissions(const std::vector<Submission>& submissions,
                             const std::vector<Session>& sessions, const SandboxPlan& plan,
                             const JudgeSettings& settings) {
  const auto started = std::chrono::steady_clock::now();
  ClassJudging judging(submissions, sessions, plan, settings);
  judging.buildSources();
  const auto built = std::chrono::steady_clock::now();
  judging.runSessions();
  std::vector<ShrinkTask> tasks = judging.settleVerdicts();
  judging.shrink(tasks);
  ClassJudged judged;
  if (settings.score) judged.groups = judging.groups();
  killOrphans();
  const auto since = [](auto from, auto to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
  };
  judged.timing.buildMilliseconds = since(started, built);
  judged.timing.judgeMilliseconds = since(built, std::chrono::steady_clock::now());
  judged.verdicts = judging.verdicts();
  return judged;
}
