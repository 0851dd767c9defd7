#ifndef PROGRAMRUNNER_H
#define PROGRAMRUNNER_H

// Runs a program nobody has read, once per session, and gives back what it
// wrote and how it ended.
//
// Each program gets a runner: a small process of the judge's own (the
// judge's binary started again with kRunnerFlag) that starts one run of the
// program at a time, in a process group of its own, under limits on CPU
// time, memory, file size and processes (for the run as a whole in a
// cgroup, where one can be made), with an empty folder as its only
// writable place. The runner ends a run at its CPU time; the judge, at its
// wall-clock time. After every run the runner kills whatever the run left
// behind. With bubblewrap the runner and the program live in namespaces of
// their own (no network; the system's folders read-only, with any copy of
// TestQueue or the judge masked, the program itself and a private /tmp are
// all they see), the runner being their process 1. Without it,
// the runner is a subreaper, so no process of a run outlives it, and it
// ends with the judge: its socket to the judge closes then, however the
// judge ends.
//
// The judge feeds a run's input and reads its output at the same time, so
// no session size can block either side.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "running/RunCgroup.h"

// argv[1] of a runner.
constexpr const char* kRunnerFlag = "--internal-runner";

// Where and how programs run, decided once for the whole judge.
struct SandboxPlan {
  std::string judgeBinary;  // the judge's own executable, started again as runner
  std::string bwrap;        // bubblewrap's path; empty: limits only
  // What an older bubblewrap lacks: --clearenv (the judge starts it with
  // no environment anyway) and --size (before 0.5: /tmp is not capped in
  // all, only each file, and with a cgroup by the run's memory).
  struct {
    bool clearenv = true;
    bool size = true;
  } bwrapHas;
  bool forAUser = false;  // bubblewrap works for a user other than root too
  // The process limit of a run; 0: kRunProcesses. Runs that share the
  // judge's user count its other processes too (see judgePrograms).
  std::uint64_t processLimit = 0;
  // Where each runner's runs get a cgroup of their own, if anywhere.
  CgroupPlan cgroups;
};

// The sandbox the judge can have here: bubblewrap when it is installed and
// works, else limits alone. warning says why not, when it is not.
SandboxPlan planSandbox(bool wanted, std::string* warning);

// What every run is held to, besides its RunLimits: memory, the size of
// any one file it writes, and processes. In a cgroup (RunCgroup.h) memory
// and processes count for the run as a whole; without one, memory is each
// process's address space, and processes are its user's (which binds no
// process of root's).
constexpr std::uint64_t kRunMemoryBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kRunFileBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t kRunProcesses = 256;
// The sandbox's /tmp, where bubblewrap can cap it.
constexpr std::uint64_t kSandboxTmpBytes = std::uint64_t{64} << 20;
// What a run's cgroup holds besides the run: the runner, and bubblewrap's
// processes around it.
constexpr std::uint64_t kRunnerProcesses = 4;

// A run's time. CPU time decides: it is what the run did, the same on a
// quiet machine and a loaded one. Wall-clock time is only a backstop, for
// a run that waits, sleeps or is starved.
struct RunLimits {
  std::chrono::milliseconds cpuTime{2000};    // of the run and all it starts
  std::chrono::milliseconds wallTime{20000};  // from its start to its end
  std::size_t outputLimit = 1 << 20;          // bytes of output before it is stopped
};
// The wall-clock limit a CPU-time limit gets unless one is given: ten
// times as long, and never under 20 s.
std::chrono::milliseconds defaultWallTime(std::chrono::milliseconds cpuTime);

struct RunResult {
  enum class Ending {
    Exited,       // value: its exit status
    Signaled,     // value: the signal
    TimedOut,     // killed at the wall-clock limit
    OutputLimit,  // killed for writing more than the limit
    NotStarted,   // value: errno of the failed start
    CpuLimit,     // killed at the CPU-time limit
    RunnerEnded,  // it ended the runner that started it (runs of the runner's user only)
  };
  Ending ending = Ending::Exited;
  int value = 0;
  std::string output;
  // Its standard error: the first kErrorsKept bytes, and how many in all.
  static constexpr std::size_t kErrorsKept = 4096;
  std::string errors;
  std::size_t errorBytes = 0;
  // What it took: the CPU time of all its processes, the most memory they
  // held at once (with a cgroup; else its largest process's), and the time
  // from start to end.
  long long cpuMilliseconds = 0;
  long long wallMilliseconds = 0;
  long long maxResidentKib = 0;
  // A process of it was killed for memory at the run's limit (cgroup only).
  bool memoryLimitHit = false;
};

class ProgramRunner {
 public:
  // Starts a runner for program. Throws std::runtime_error when it cannot.
  // With runUser (not 0, and no sandbox: the judge runs as root), each run
  // takes that user, which runs nothing else: the process limit then binds,
  // no run can signal the judge, and every process of that user is killed
  // after a run that leaves any.
  ProgramRunner(std::string program, SandboxPlan plan, unsigned runUser = 0);
  ~ProgramRunner();  // ends the runner and every process it started
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  RunResult run(std::string_view input, const RunLimits& limits);

 private:
  void start();
  void stop();
  // How the runner is started: through bubblewrap, or as the judge's own
  // binary with limits only.
  std::vector<std::string> runnerArguments(bool byDescriptor) const;

  std::string program_;
  SandboxPlan plan_;
  int socket_ = -1;  // to the runner; -1 while none runs
  int runnerPid_ = -1;
  std::string scratch_;  // where an unsandboxed runner makes its runs' folder
  unsigned runUser_;
  std::unique_ptr<RunCgroup> cgroup_;  // the runner's and its runs', while it runs
};

// The runner's side (Runner.cpp): the loop a runner process runs. Returns
// its exit code.
int runnerMain(int argc, char** argv);

// Why a program cannot run at all (missing, not executable, built for
// another machine, a script whose #! line names no known interpreter nor
// one of interpreters), or nothing when it may.
std::optional<std::string> cannotRun(const std::string& program,
                                     const std::vector<std::string>& interpreters = {});

#endif
