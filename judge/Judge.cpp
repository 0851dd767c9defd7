#include "Judge.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Explain.h"
#include "Orphans.h"
#include "ReferenceRun.h"
#include "RunUsers.h"
#include "Shrink.h"
#include "Visible.h"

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
         (run.errorBytes == 1 ? " byte" : " bytes") + " in all):\n" + quotedLines(run.errors, 5);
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

Outcome compare(RunResult run, const ReferenceRun& expected, const JudgeSettings& settings) {
  const RunLimits& limits = settings.limits;
  Outcome outcome;
  outcome.difference = firstDifference(expected, run.output, settings.strict);
  switch (run.ending) {
    case RunResult::Ending::NotStarted:
      outcome.verdict = Verdict::Error;
      outcome.detail = std::string("cannot be started: ") + std::strerror(run.value);
      break;
    case RunResult::Ending::CpuLimit:
      outcome.verdict = Verdict::Timeout;
      outcome.detail = "used " + std::to_string(limits.cpuTime.count()) + " ms of CPU time";
      break;
    case RunResult::Ending::TimedOut:
      outcome.verdict = Verdict::Timeout;
      outcome.detail = "waited " + wholeSeconds(limits.wallTime) + " without finishing";
      break;
    case RunResult::Ending::OutputLimit:
      outcome.verdict = Verdict::OutputLimit;
      outcome.detail = "wrote more than " + std::to_string(limits.outputLimit) + " bytes";
      break;
    case RunResult::Ending::Signaled:
      outcome.verdict = Verdict::Crash;
      outcome.detail = "killed by " + signalName(run.value);
      if (run.memoryLimitHit)
        outcome.detail += " at the memory limit: its processes held " +
                          std::to_string(kRunMemoryBytes >> 20) + " MiB together";
      break;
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
// do not crowd onto the same processors.
void parallelFor(std::size_t count, int jobs, const std::function<void(std::size_t, int)>& work) {
  cpu_set_t allowed;
  std::vector<int> processors;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
  const bool pin = static_cast<std::size_t>(jobs) == processors.size();
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int worker = 0; worker < jobs && static_cast<std::size_t>(worker) < count; ++worker)
    threads.emplace_back([&, worker] {
      if (pin) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processors[worker], &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
      }
      for (std::size_t i; (i = next++) < count;) work(i, worker);
    });
  for (std::thread& thread : threads) thread.join();
}

// The limit of a run's output: 1 MiB, or 16 times what it should write.
RunLimits limitsFor(const RunLimits& base, const ReferenceRun& expected) {
  RunLimits limits = base;
  limits.outputLimit = std::max<std::size_t>(std::size_t{1} << 20, 16 * expected.output.size());
  return limits;
}

// The behaviour a failed run breaks. A round laid out unusually (blank
// lines, blanks, CRLF) is charged to layout only when the program passes it
// with the session laid out plainly; else to what the round does. That
// takes one more run, of failures in such rounds only.
Behaviour failedBehaviour(const std::string& input, const ReferenceRun& expected,
                          const Outcome& failed, ProgramRunner& runner,
                          const JudgeSettings& settings, bool mayRun = true) {
  const Behaviour behaviour = behaviourOfFailure(expected, input, failed.difference);
  if (behaviour != Behaviour::kLayout || !mayRun) return behaviour;
  const std::optional<PlainSession> plain = plainLayout(expected, input);
  if (!plain) return behaviour;
  const Outcome again = compare(runner.run(plain->input, limitsFor(settings.limits, plain->run)),
                                plain->run, settings);
  if (again.verdict == Verdict::Pass || again.difference.same ||
      again.difference.step != failed.difference.step)
    return behaviour;
  return behaviourOfFailure(plain->run, plain->input, again.difference);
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

// Shrinks a failing session and explains it. detail becomes the shrunk
// session's own, so that the summary line and the explanation speak of the
// same session and round. With a behaviour, the shrunk session must still
// fail that behaviour.
Counterexample shrinkAndExplain(const Session& session, const Outcome& failed,
                                const ReferenceRun& expected, ProgramRunner& runner,
                                const JudgeSettings& settings, std::optional<Behaviour> behaviour,
                                std::string* detail,
                                const std::function<bool()>& outOfTime = nullptr) {
  Outcome last = failed;
  std::string input = session.input;
  Counterexample example;
  example.session = session.name;
  example.kind = session.kind;
  if (settings.shrink && !(outOfTime && outOfTime())) {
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
      // A try that waited counts the time it waited, which a loaded machine
      // does not change either.
      cpuSpent += outcome.run.ending == RunResult::Ending::TimedOut ? limits.wallTime.count()
                                                                    : outcome.run.cpuMilliseconds;
      // It must fail the same way: a crash stays a crash, and a timeout a
      // timeout, each try with a timeout of its own.
      if (outcome.verdict != failed.verdict) return false;
      if (behaviour &&
          failedBehaviour(candidate, reference, outcome, runner, settings) != *behaviour)
        return false;
      last = std::move(outcome);
      return true;
    };
    const auto started = std::chrono::steady_clock::now();
    const auto spent = [&] {
      // Past the program's time, no try is left.
      if (outOfTime && outOfTime()) return settings.shrinkTime;
      return std::chrono::milliseconds(cpuSpent);
    };
    const Shrunk shrunk =
        shrinkSession(body, ending, stillFails, {4000, settings.shrinkTime, spent});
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
    }
    example.shrunk = input.size() < session.input.size();
  }
  const ReferenceRun reference = runReference(input);
  example.input = input;
  example.expected = reference.output;
  example.actual = last.run.output;
  example.expectedStatus = reference.status;
  if (last.run.ending == RunResult::Ending::Exited) example.actualStatus = last.run.value;
  example.step = last.difference.step;
  std::string how = last.verdict == Verdict::Fail && last.run.value != reference.status
                        ? "your program exits with status " + std::to_string(last.run.value) +
                              ", the reference with " + std::to_string(reference.status)
                    : last.verdict == Verdict::Fail ? ""
                                                    : last.detail;
  if (last.verdict == Verdict::Fail && last.run.errorBytes > 0 && !settings.allowStderr)
    how += (how.empty() ? "" : "; and ") + std::string("your program writes to standard error, ") +
           "where the exercise writes nothing (--allow-stderr lets it)";
  const bool killed = last.run.ending != RunResult::Ending::Exited;
  example.explanation =
      explainFailure(input, reference, last.run.output, how, settings.strict, killed) +
      stderrQuoted(last.run);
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

// A program's marks: each behaviour that some session tries passes unless a
// session's first difference fell in it; one that could not run passes none.
void markBehaviours(ProgramVerdict* verdict,
                    const std::array<std::size_t, kBehaviourCount>& failedSessions,
                    const std::array<std::size_t, kBehaviourCount>& tried, const Weights& weights,
                    bool ran) {
  verdict->scored = true;
  verdict->score = 0;
  verdict->maxScore = 0;
  for (std::size_t b = 0; b < kBehaviourCount; ++b) {
    BehaviourResult& result = verdict->behaviours[b];
    result.sessions = tried[b];
    result.failed = failedSessions[b];
    result.passed = ran && result.failed == 0;
    result.weight = weights[b];
    if (tried[b] == 0) continue;
    verdict->maxScore += result.weight;
    verdict->score += result.mark();
  }
}

}  // namespace

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return "pass";
    case Verdict::Fail:
      return "fail";
    case Verdict::Timeout:
      return "timeout";
    case Verdict::OutputLimit:
      return "output-limit";
    case Verdict::Crash:
      return "crash";
    case Verdict::Error:
      return "error";
    case Verdict::CompileError:
      return "compile-error";
  }
  return "?";
}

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
  return judgeSubmissions(submissions, sessions, plan, settings);
}

std::vector<ProgramVerdict> judgeSubmissions(const std::vector<Submission>& submissions,
                                             const std::vector<Session>& sessions,
                                             const SandboxPlan& plan, const JudgeSettings& settings,
                                             JudgeTiming* timing) {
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
      try {
        const Built built =
            builds->build(programs[p], p, settings.build, runsPlan, users.of(worker));
        programs[p] = built.program;
        if (built.program.empty()) {
          verdicts[p].verdict = Verdict::CompileError;
          verdicts[p].detail = "it does not compile";
          verdicts[p].compileErrors = built.diagnostics;
        }
      } catch (const std::exception& error) {
        verdicts[p].verdict = Verdict::Error;
        verdicts[p].detail = std::string("it cannot be built: ") + error.what();
      }
    });
  const auto built = std::chrono::steady_clock::now();
  // What each program's failing sessions were: the first of all
  // (firstFailure), and the first of each behaviour, each with how it went;
  // the rest are counted.
  struct Failures {
    Outcome firstOutcome;
    std::array<std::size_t, kBehaviourCount> firstOf;
    std::array<Outcome, kBehaviourCount> outcomeOf;
    std::array<std::size_t, kBehaviourCount> count{};
  };
  std::vector<Failures> failures(count);
  std::vector<std::atomic<std::size_t>> firstFailure(count);
  std::vector<ProgramClock> clocks(count);
  const auto outOfTime = [&](std::size_t p) { return clocks[p].outOfTime(settings.programTime); };
  for (std::size_t p = 0; p < count; ++p) {
    failures[p].firstOf.fill(SIZE_MAX);
    firstFailure[p] = sessions.size();
    if (verdicts[p].verdict != Verdict::Pass) {
      firstFailure[p] = 0;
    } else if (const auto why = cannotRun(programs[p], settings.interpreters)) {
      verdicts[p].verdict = Verdict::Error;
      verdicts[p].detail = *why;
      firstFailure[p] = 0;
    }
  }

  // Program-major order: the workers share out one program's sessions,
  // then the next program's, so that each worker keeps one runner (one
  // sandbox) alive at a time whatever the class's size, and a program's
  // later sessions are skipped once an earlier one failed, unless every
  // session is marked.
  std::mutex guard;
  struct Current {
    std::size_t program = SIZE_MAX;
    std::unique_ptr<ProgramRunner> runner;
  };
  std::vector<Current> current(jobs);
  parallelFor(count * sessions.size(), jobs, [&](std::size_t task, int worker) {
    const std::size_t p = task / sessions.size();
    const std::size_t s = task % sessions.size();
    if (verdicts[p].verdict != Verdict::Pass || (!settings.score && s >= firstFailure[p])) return;
    if (outOfTime(p)) {
      ++clocks[p].leftOut;
      return;
    }
    clocks[p].start();
    Outcome outcome;
    Behaviour behaviour = Behaviour::kEnd;
    try {
      Current& mine = current[worker];
      if (mine.program != p || !mine.runner) {
        mine.runner.reset();  // the last program's sandbox ends first
        mine.runner = std::make_unique<ProgramRunner>(programs[p], runsPlan, users.of(worker));
        mine.program = p;
      }
      const RunLimits limits = limitsFor(settings.limits, reference(s));
      outcome = compare(mine.runner->run(sessions[s].input, limits), reference(s), settings);
      if (outcome.verdict == Verdict::Timeout) clocks[p].timedOut = true;
      if (settings.score && outcome.verdict != Verdict::Pass)
        behaviour = failedBehaviour(sessions[s].input, reference(s), outcome, *mine.runner,
                                    settings, !outOfTime(p));
    } catch (const std::exception& error) {
      outcome.verdict = Verdict::Error;
      outcome.detail = error.what();
    }
    const std::lock_guard<std::mutex> lock(guard);
    ProgramVerdict& verdict = verdicts[p];
    verdict.cpuMilliseconds = std::max(verdict.cpuMilliseconds, outcome.run.cpuMilliseconds);
    verdict.wallMilliseconds = std::max(verdict.wallMilliseconds, outcome.run.wallMilliseconds);
    verdict.maxResidentKib = std::max(verdict.maxResidentKib, outcome.run.maxResidentKib);
    if (outcome.verdict == Verdict::Pass) return;
    Failures& failed = failures[p];
    if (settings.score && outcome.verdict != Verdict::Error) {
      const auto b = static_cast<std::size_t>(behaviour);
      ++failed.count[b];
      if (s < failed.firstOf[b]) {
        failed.firstOf[b] = s;
        failed.outcomeOf[b] = outcome;
      }
    }
    if (s < firstFailure[p]) {
      firstFailure[p] = s;
      failed.firstOutcome = std::move(outcome);
    }
  });

  // Then each failing program's first failing session is shrunk, and when
  // marked, the first of each behaviour it fails.
  current.clear();
  parallelFor(count, jobs, [&](std::size_t p, int worker) {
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
    if (settings.score) markBehaviours(&verdict, failures[p].count, tried, settings.weights, ran);
    if (!ran) {  // it could not run at all
      verdict.sessionsRun = 0;
      verdict.failedSession = sessions.size();
      return;
    }
    if (firstFailure[p] == sessions.size()) return;
    const std::size_t s = firstFailure[p];
    verdict.failedSessionName = sessions[s].name;
    const Outcome& failed = failures[p].firstOutcome;
    verdict.verdict = failed.verdict;
    verdict.detail = failed.detail;
    if (failed.verdict == Verdict::Error) return;
    const auto mine = [&] { return outOfTime(p); };
    try {
      ProgramRunner runner(programs[p], runsPlan, users.of(worker));
      if (!settings.score) {
        verdict.counterexample = shrinkAndExplain(sessions[s], failed, reference(s), runner,
                                                  settings, std::nullopt, &verdict.detail, mine);
        return;
      }
      // The first failing session is its behaviour's first too: its
      // counterexample is the program's.
      for (std::size_t b = 0; b < kBehaviourCount; ++b) {
        const std::size_t at = failures[p].firstOf[b];
        if (at == SIZE_MAX) continue;
        std::string detail;
        verdict.behaviours[b].counterexample =
            shrinkAndExplain(sessions[at], failures[p].outcomeOf[b], reference(at), runner,
                             settings, static_cast<Behaviour>(b), &detail, mine);
        if (at == s) {
          verdict.counterexample = verdict.behaviours[b].counterexample;
          verdict.detail = detail;
        }
      }
    } catch (const std::exception& error) {
      verdict.detail += std::string("; it could not be shrunk: ") + error.what();
    }
  });
  for (ProgramVerdict& verdict : verdicts)
    if (verdict.sessionsLeftOut > 0)
      verdict.detail += "; " + std::to_string(verdict.sessionsLeftOut) + " of its sessions " +
                        (verdict.sessionsLeftOut == 1 ? "was" : "were") +
                        " left out: once a run timed out, its runs had " +
                        wholeSeconds(settings.programTime);
  killOrphans();
  if (timing != nullptr) {
    const auto since = [](auto from, auto to) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    };
    timing->buildMilliseconds = since(started, built);
    timing->judgeMilliseconds = since(built, std::chrono::steady_clock::now());
  }
  return verdicts;
}
