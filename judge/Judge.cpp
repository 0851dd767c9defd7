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
  Outcome last = failed;
  std::string input = session.input;
  Counterexample example;
  example.session = session.name;
  example.kind = session.kind;
  if (settings.shrink && !outOfTime()) {
    long long cpuSpent = 0;  // by the tries, which a loaded machine does not stretch
    // The session's ending stays as it is; what comes before it shrinks.
    const std::size_t endingBegin = expected.steps.back().input.begin;
    const std::string body = input.substr(0, endingBegin);
    const std::string ending = input.substr(endingBegin);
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
      last = std::move(outcome);
      charge = std::move(charged);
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
    const Shrunk shrunk = shrinkSession(body, ending, stillFails, budget);
    example.shrinkMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - started)
                                     .count();
    input = shrunk.input;
    example.shrinkTries = shrunk.tries;
    example.minimal = shrunk.complete;
    // The last failing try may not be the result: run it once more.
    if (!stillFails(input)) {
      input = session.input;
      last = failed;
      example.minimal = false;
      if (chargeOf) charge = chargeOf(input, expected, failed.run, &cpuSpent);
    }
    example.shrunk = input.size() < session.input.size();
  }
  const ReferenceRun reference = runReference(input);
  example.input = input;
  example.expected = reference.output;
  example.actual = last.run.output;
  example.errors = last.run.errors;
  example.expectedStatus = reference.status;
  if (last.run.ending == RunResult::Ending::Exited) example.actualStatus = last.run.value;
  example.step = last.difference.step;
  const bool killed = last.run.ending != RunResult::Ending::Exited;
  if (charge) {
    example.step = charge->round;
    example.found = howCharged(*charge);
    example.mistake = mistakeOf(*charge, reference, last.run.output, settings.strict);
    example.explanation =
        explainCharge(input, reference, last.run.output, *charge, settings.strict) +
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
        explainFailure(input, reference, last.run.output, how, settings.strict, killed) +
        stderrQuoted(last.run);
  }
  keepReference(example, reference, settings.strict);
  *detail = last.detail;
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
  for (const std::string& program : programs) submissions.push_back({program, program, ""});
  return judgeSubmissions(submissions, sessions, plan, settings).verdicts;
}

ClassJudged judgeSubmissions(const std::vector<Submission>& submissions,
                             const std::vector<Session>& sessions, const SandboxPlan& plan,
                             const JudgeSettings& settings) {
  const auto started = std::chrono::steady_clock::now();
  const int jobs = std::max(settings.jobs, 1);
  const unsigned userBase = runUserBase(settings, plan);
  const RunUsers users(userBase, jobs);
  // Runs that share the judge's user count all its processes against their
  // limit: what it ran already, and each worker's runner and run. So each
  // run may have kRunProcesses beyond those, however large the class.
  SandboxPlan runsPlan = plan;
  // Another judge of the same user starting later has room too.
  if (userBase == 0 && geteuid() != 0)
    runsPlan.processLimit = processesByUser()[getuid()] +
                            static_cast<std::uint64_t>(jobs) * (kRunProcesses + 4) +
                            kOtherJudgesProcesses;
  // Each session's reference run, made by the first worker that needs it:
  // spread among the runs rather than all at once, where the threads'
  // first allocations would contend in the kernel.
  std::vector<ReferenceRun> expected(sessions.size());
  std::vector<std::once_flag> made(sessions.size());
  const auto reference = [&](std::size_t s) -> const ReferenceRun& {
    std::call_once(made[s], [&] { expected[s] = runReference(sessions[s].input); });
    return expected[s];
  };
  // Which behaviours some session tries: those alone are marked.
  std::array<std::size_t, kBehaviourCount> tried{};
  if (settings.score)
    for (std::size_t s = 0; s < sessions.size(); ++s) {
      const auto inSession = behavioursTried(reference(s), sessions[s].input);
      for (std::size_t b = 0; b < kBehaviourCount; ++b) tried[b] += inSession[b] ? 1 : 0;
    }

  const std::size_t count = submissions.size();
  std::vector<ProgramVerdict> verdicts(count);
  std::vector<std::string> programs(count);
  // Sources are built first, on the workers, as their users.
  std::optional<BuildFolder> builds;
  for (std::size_t p = 0; p < count; ++p) {
    verdicts[p].program = submissions[p].program;
    verdicts[p].name = submissions[p].student;
    programs[p] = submissions[p].program;
    if (!submissions[p].problem.empty()) {
      verdicts[p].verdict = Verdict::Error;
      verdicts[p].detail = submissions[p].problem;
    } else if (sourceLanguage(programs[p]) && !builds) {
      builds.emplace();
    }
  }
  if (builds)
    parallelFor(count, jobs, [&](std::size_t p, int worker) {
      if (verdicts[p].verdict == Verdict::Error || !sourceLanguage(programs[p])) return;
      const Built built = builds->build(programs[p], p, settings.build, runsPlan, users.of(worker));
      programs[p] = built.program;
      if (built.program.empty()) {
        verdicts[p].verdict = Verdict::CompileError;
        verdicts[p].detail = "it does not compile";
        verdicts[p].compileErrors = built.diagnostics;
      }
    });
  const auto built = std::chrono::steady_clock::now();
  // What each program's failing sessions were: the first of all
  // (firstFailure) with how it went; and when marked, what every session
  // showed of each behaviour (its tally).
  std::vector<Outcome> firstOutcomes(count);
  std::vector<Tally> tallies(count);
  std::vector<std::atomic<std::size_t>> firstFailure(count);
  std::vector<ProgramClock> clocks(count);
  // Which probes tell of each program's queue, found once when first needed.
  std::vector<std::once_flag> trustFound(count);
  std::vector<ProbeTrust> trusts(count);
  const auto outOfTime = [&](std::size_t p) { return clocks[p].outOfTime(settings.programTime); };
  for (std::size_t p = 0; p < count; ++p) {
    firstFailure[p] = sessions.size();
    if (verdicts[p].verdict != Verdict::Pass) {
      firstFailure[p] = 0;
    } else if (const auto why = cannotRun(programs[p], settings.interpreters)) {
      verdicts[p].verdict = Verdict::Error;
      verdicts[p].detail = *why;
      firstFailure[p] = 0;
    }
  }
  // How charging runs program p, on runner.
  const auto contextFor = [&](std::size_t p, ProgramRunner& runner, long long* spent) {
    return chargeContext(
        runner, settings,
        [&, p, spent]() -> const ProbeTrust& {
          std::call_once(trustFound[p], [&] {
            trusts[p] = probeTrust(chargeContext(runner, settings, {}, spent));
          });
          return trusts[p];
        },
        spent);
  };

  // Program-major order, in stretches of sessions: the workers share out
  // one program's stretches, then the next program's, so that each worker
  // keeps one runner (one sandbox) alive at a time whatever the class's
  // size; a program's later sessions are skipped once an earlier one
  // failed, unless every session is marked. A large class gets a few
  // stretches a program, as starting a sandbox costs more than a run; a
  // small one, enough for every worker.
  std::mutex guard;
  struct Current {
    std::size_t program = SIZE_MAX;
    std::unique_ptr<ProgramRunner> runner;
  };
  std::vector<Current> current(jobs);
  const auto judgeSession = [&](std::size_t p, std::size_t s, int worker) {
    if (verdicts[p].verdict != Verdict::Pass || (!settings.score && s >= firstFailure[p])) return;
    if (outOfTime(p)) {
      ++clocks[p].leftOut;
      return;
    }
    clocks[p].start();
    Current& mine = current[worker];
    if (mine.program != p || !mine.runner) {
      mine.runner.reset();  // the last program's sandbox ends first
      mine.runner = std::make_unique<ProgramRunner>(programs[p], runsPlan, users.of(worker));
      mine.program = p;
    }
    const RunLimits limits = limitsFor(settings.limits, reference(s));
    Outcome outcome = compare(mine.runner->run(sessions[s].input, limits), reference(s), settings);
    if (outcome.verdict == Verdict::Timeout) clocks[p].timedOut = true;
    SessionMarks marks;
    if (settings.score)
      marks = outcome.verdict == Verdict::Pass
                  ? passedSession(reference(s), sessions[s].input)
                  : chargeSession(sessions[s].input, reference(s), outcome.run,
                                  contextFor(p, *mine.runner, nullptr));
    const std::lock_guard<std::mutex> lock(guard);
    ProgramVerdict& verdict = verdicts[p];
    verdict.cpuMilliseconds = std::max(verdict.cpuMilliseconds, outcome.run.cpuMilliseconds);
    verdict.wallMilliseconds = std::max(verdict.wallMilliseconds, outcome.run.wallMilliseconds);
    verdict.maxResidentKib = std::max(verdict.maxResidentKib, outcome.run.maxResidentKib);
    if (settings.score) tallies[p].add(s, marks, outcome);
    if (outcome.verdict != Verdict::Pass && s < firstFailure[p]) {
      firstFailure[p] = s;
      firstOutcomes[p] = std::move(outcome);
    }
  };
  const std::size_t stretches = std::clamp<std::size_t>(
      (4 * static_cast<std::size_t>(jobs) + count - 1) / std::max<std::size_t>(count, 1), 2,
      std::max<std::size_t>(sessions.size(), 1));
  const std::size_t stretch = (sessions.size() + stretches - 1) / stretches;
  parallelFor(count * stretches, jobs, [&](std::size_t task, int worker) {
    const std::size_t p = task / stretches;
    const std::size_t from = task % stretches * stretch;
    for (std::size_t s = from; s < std::min(from + stretch, sessions.size()); ++s)
      judgeSession(p, s, worker);
  });

  // Then each program's verdict and marks are settled, and each failing
  // program's first failing session is shrunk, and when marked, the first
  // session charged with each behaviour it fails: each a task of its own,
  // so that a program with many failed behaviours keeps no worker busy
  // while the others wait.
  current.clear();
  current.resize(jobs);
  struct ShrinkTask {
    std::size_t program;
    std::size_t behaviour;  // kBehaviourCount: the program's first failing session
    std::string detail;
  };
  std::vector<ShrinkTask> tasks;
  for (std::size_t p = 0; p < count; ++p) {
    ProgramVerdict& verdict = verdicts[p];
    // The sessions judged: every one, or those up to the first failure.
    // Which later ones also ran depends on how the workers were scheduled,
    // so they are not counted, and a seed gives the same report whatever
    // --jobs.
    verdict.sessionsLeftOut = clocks[p].leftOut;
    verdict.sessionsRun = settings.score ? sessions.size() - verdict.sessionsLeftOut
                                         : std::min(firstFailure[p] + 1, sessions.size());
    verdict.failedSession = firstFailure[p];
    const bool ran = verdict.verdict != Verdict::Error && verdict.verdict != Verdict::CompileError;
    if (ran && firstFailure[p] < sessions.size()) {
      verdict.failedSessionName = sessions[firstFailure[p]].name;
      verdict.verdict = firstOutcomes[p].verdict;
      verdict.detail = firstOutcomes[p].detail;
    }
    if (settings.score) markBehaviours(&verdict, tallies[p], tried, settings.weights);
    if (verdict.verdict == Verdict::Error || verdict.verdict == Verdict::CompileError) {
      verdict.sessionsRun = 0;  // it could not run at all
      verdict.failedSession = sessions.size();
      continue;
    }
    if (firstFailure[p] == sessions.size()) continue;
    bool first = false;  // a behaviour's first session is the program's
    for (std::size_t b = 0; b < kBehaviourCount && settings.score; ++b)
      if (tallies[p].firstOf[b] != SIZE_MAX) {
        tasks.push_back({p, b, ""});
        first = first || tallies[p].firstOf[b] == firstFailure[p];
      }
    if (!first) tasks.push_back({p, kBehaviourCount, ""});
  }
  parallelFor(tasks.size(), jobs, [&](std::size_t t, int worker) {
    ShrinkTask& task = tasks[t];
    const std::size_t p = task.program;
    Current& mine = current[worker];
    if (mine.program != p || !mine.runner) {
      mine.runner.reset();
      mine.runner = std::make_unique<ProgramRunner>(programs[p], runsPlan, users.of(worker));
      mine.program = p;
    }
    ProgramRunner& runner = *mine.runner;
    const auto outOfItsTime = [&] { return outOfTime(p); };
    if (task.behaviour == kBehaviourCount) {
      const std::size_t s = firstFailure[p];
      verdicts[p].counterexample = shrinkAndExplain(sessions[s], firstOutcomes[p], reference(s),
                                                    runner, settings, &task.detail, outOfItsTime);
      return;
    }
    const std::size_t b = task.behaviour;
    const Tally& tally = tallies[p];
    const std::size_t at = tally.firstOf[b];
    // Charging a try counts against the shrinking budget too.
    const ChargeOf chargeOf = [&](const std::string& input, const ReferenceRun& reference,
                                  const RunResult& run, long long* spent) -> std::optional<Charge> {
      const SessionMarks marks = chargeSession(input, reference, run, contextFor(p, runner, spent));
      const Charge* charge = marks.chargeOf(static_cast<Behaviour>(b));
      return charge ? std::optional<Charge>(*charge) : std::nullopt;
    };
    verdicts[p].behaviours[b].counterexample =
        shrinkAndExplain(sessions[at], tally.outcomeOf[b], reference(at), runner, settings,
                         &task.detail, outOfItsTime, chargeOf, tally.chargeOf[b]);
  });
  current.clear();
  // The program's counterexample: that of the first behaviour charged in
  // its first failing session.
  for (ShrinkTask& task : tasks) {
    ProgramVerdict& verdict = verdicts[task.program];
    const bool programs = task.behaviour == kBehaviourCount;
    if (verdict.counterexample && !programs) continue;
    if (!programs) {
      if (tallies[task.program].firstOf[task.behaviour] != firstFailure[task.program]) continue;
      verdict.counterexample = verdict.behaviours[task.behaviour].counterexample;
    }
    verdict.detail = std::move(task.detail);
  }
  for (ProgramVerdict& verdict : verdicts)
    if (verdict.sessionsLeftOut > 0)
      verdict.detail += "; " + std::to_string(verdict.sessionsLeftOut) + " of its sessions " +
                        (verdict.sessionsLeftOut == 1 ? "was" : "were") +
                        " left out: once a run timed out, its runs had " +
                        wholeSeconds(settings.programTime);
  ClassJudged judged;
  // Whether program p fails another's session of a behaviour as the other
  // did: run on a runner of its own, and charged.
  const auto failsSameWay = [&](std::size_t p, int worker, Behaviour behaviour,
                                const Counterexample& example) {
    ProgramRunner runner(programs[p], runsPlan, users.of(worker));
    const ReferenceRun expected = runReference(example.input);
    const Outcome outcome = compare(runner.run(example.input, limitsFor(settings.limits, expected)),
                                    expected, settings);
    if (outcome.verdict == Verdict::Pass) return false;
    const SessionMarks marks =
        chargeSession(example.input, expected, outcome.run, contextFor(p, runner, nullptr));
    const Charge* charge = marks.chargeOf(behaviour);
    return charge != nullptr &&
           mistakeOf(*charge, expected, outcome.run.output, settings.strict) == example.mistake;
  };
  if (settings.score) judged.groups = sharedMistakes(verdicts, jobs, failsSameWay);
  killOrphans();
  const auto since = [](auto from, auto to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
  };
  judged.timing.buildMilliseconds = since(started, built);
  judged.timing.judgeMilliseconds = since(built, std::chrono::steady_clock::now());
  judged.verdicts = std::move(verdicts);
  return judged;
}
