// The runner's side: the loop a runner process runs, one run of the
// program at a time, and the clearing up after each.

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "running/ProcessTable.h"
#include "running/ProgramRunner.h"
#include "running/RunnerChannel.h"

namespace {

void killListedChildren() {
  // Orphans of a run are the runner's children (it is their subreaper).
  for (const pid_t pid : childrenOf(getpid())) kill(pid, SIGKILL);
}

// Kills every process of user uid (a run's own user, never root's): from a
// child that takes that user, so that kill(-1) reaches those processes and
// no other.
void killEveryProcessOf(uid_t uid) {
  const pid_t killer = fork();
  if (killer == 0) {
    if (setgid(uid) == 0 && setuid(uid) == 0) kill(-1, SIGKILL);
    _exit(0);
  }
  if (killer > 0) waitpid(killer, nullptr, 0);
}

// Kills and reaps whatever the run in group left behind.
// Every process a run leaves is the runner's child by now (the runner is
// its namespace's process 1, or a subreaper), so no child means nothing
// is left, and most runs cost one wait. kill(-1) walks every process on
// the machine: only when something is left.
void sweep(pid_t group, bool sandboxed, uid_t uid) {
  for (;;) {
    const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
    if (reaped > 0) continue;
    if (reaped < 0) return;  // no child is left
    if (group > 0) kill(-group, SIGKILL);
    if (sandboxed)
      kill(-1, SIGKILL);  // every process here but the runner
    else if (uid != 0)
      killEveryProcessOf(uid);
    else
      killListedChildren();
    waitpid(-1, nullptr, 0);
  }
}

// Empties folder after a run: each run starts with it empty, whatever the
// last one did to it (a folder's time is the run's to set back, so no
// sign of a write is trusted). An empty folder costs one read.

// Removes what a run of a user of its own left in the machine's shared
// temporary folders: what that user owns there, which no one else runs
// as. A folder is looked through only when an entry was added or removed
// since the last look, which most runs never do.
void removeLeftFiles(uid_t uid) {
  static timespec lookedAt[3] = {};
  const char* folders[3] = {"/tmp", "/var/tmp", "/dev/shm"};
  for (int f = 0; f < 3; ++f) {
    struct stat info;
    if (stat(folders[f], &info) != 0 ||
        (info.st_mtim.tv_sec == lookedAt[f].tv_sec && info.st_mtim.tv_nsec == lookedAt[f].tv_nsec))
      continue;
    lookedAt[f] = info.st_mtim;
    DIR* folder = opendir(folders[f]);
    if (folder == nullptr) continue;
    std::vector<std::string> left;
    while (const dirent* entry = readdir(folder)) {
      struct stat of;
      if (fstatat(dirfd(folder), entry->d_name, &of, AT_SYMLINK_NOFOLLOW) == 0 &&
          of.st_uid == uid && std::strcmp(entry->d_name, ".") != 0 &&
          std::strcmp(entry->d_name, "..") != 0)
        left.push_back(std::string(folders[f]) + "/" + entry->d_name);
    }
    closedir(folder);
    for (const std::string& path : left) {
      emptyFolder(path.c_str());
      remove(path.c_str());
    }
    if (!left.empty() && stat(folders[f], &info) == 0) lookedAt[f] = info.st_mtim;
  }
}

// What the runner knows of the runs it serves.
struct Runs {
  std::string program;
  bool sandboxed;
  std::string scratch;  // their folder, emptied after each run
  uid_t uid;            // their own user, or 0: the runner's
  int programFd;        // the program, when it runs from a descriptor (a user of its own)
  bool script;          // it starts with #!
  bool cgroup;          // the runner's group counts for the runs (kRunnerCpuUsage on)
  int memoryEvents;     // with it: an eventfd told when a run reaches the memory limit
};

// What a run is started with, made before the fork: past the limits, a
// child allocates nothing (a sanitized runner could not).
struct Start {
  const Runs& runs;
  std::string name;
  std::string home;
  std::string tmpdir;
  std::string ownProgram;  // /proc/self/fd/N of the program's descriptor
};

// A run that could not start says why to the runner, which reports it.
[[noreturn]] void failStart(int errorPipe) {
  const int error = errno;
  if (write(errorPipe, &error, sizeof error) < 0) _exit(127);
  _exit(127);
}

[[noreturn]] void startProgram(const Start& start, const int* fds, const RunRequest& request,
                               int errorPipe) {
  const Runs& runs = start.runs;
  // A session of its own, and so a process group: no controlling terminal,
  // so /dev/tty cannot reach the teacher's screen.
  setsid();
  dup2(fds[0], 0);
  dup2(fds[1], 1);
  dup2(fds[2], 2);
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  const auto limit = [](int resource, rlim_t soft, rlim_t hard) {
    const rlimit value{soft, hard};
    setrlimit(resource, &value);
  };
  // The runner ends a run at its CPU time; this only backs it up, a process
  // at a time, should the runner be slow to look.
  const rlim_t seconds = request.cpuMilliseconds / 1000 + 2;
  limit(RLIMIT_CPU, seconds, seconds + 1);
  limit(RLIMIT_AS, request.memoryBytes, request.memoryBytes);
  limit(RLIMIT_FSIZE, request.fileBytes, request.fileBytes);
  limit(RLIMIT_NPROC, request.processes, request.processes);
  limit(RLIMIT_CORE, 0, 0);
  std::signal(SIGPIPE, SIG_DFL);  // the runner's only other disposition
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (chdir(runs.scratch.c_str()) != 0) _exit(127);
  // The runner keeps out of the OOM killer's way; the run takes the usual.
  if (runs.cgroup) {
    const int score = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (score >= 0 && write(score, "0", 1) < 0) {
      // The runner kept the usual score too.
    }
  }
  // A script's interpreter reads it through /dev/fd/N, and some (perl)
  // from that very descriptor: each run opens its own, at its start.
  int program = runs.programFd;
  if (program >= 0 && runs.script) {
    const std::string& own = start.ownProgram;
    program = open(own.c_str(), O_RDONLY | O_CLOEXEC);
    if (program < 0) failStart(errorPipe);
  }
  // As that user, the process limit binds, and no signal reaches the
  // runner or the judge.
  if (runs.uid != 0 &&
      (setgroups(0, nullptr) != 0 || setgid(runs.uid) != 0 || setuid(runs.uid) != 0))
    failStart(errorPipe);
  char* const argv[] = {const_cast<char*>(start.name.c_str()), nullptr};
  char* const environment[] = {const_cast<char*>("PATH=/usr/bin:/bin"),
                               const_cast<char*>(start.home.c_str()),
                               const_cast<char*>(start.tmpdir.c_str()), nullptr};
  if (program >= 0) {
    // Started from a descriptor of the runner's, so that the user needs no
    // way to the program's folder; a script's stays open across the exec.
    if (runs.script) fcntl(program, F_SETFD, 0);
    fexecve(program, argv, environment);
  } else {
    execve(runs.program.c_str(), argv, environment);
  }
  failStart(errorPipe);
}

// A number a cgroup file begins with, read from its start.
std::int64_t counterValue(int fd) {
  char text[64];
  const ssize_t size = pread(fd, text, sizeof text - 1, 0);
  if (size <= 0) return 0;
  text[size] = '\0';
  return std::strtoll(text, nullptr, 10);
}

std::int64_t microseconds(const timeval& time) {
  return time.tv_sec * std::int64_t{1000000} + time.tv_usec;
}

// The CPU time of the runner's reaped descendants, in microseconds.
std::int64_t reapedCpu() {
  rusage reaped{};
  getrusage(RUSAGE_CHILDREN, &reaped);
  return microseconds(reaped.ru_utime) + microseconds(reaped.ru_stime);
}

// The CPU time of the runner's descendants still alive, with what each has
// reaped, in microseconds: from /proc, so only while a run goes on.
std::int64_t aliveCpu() {
  const std::vector<ProcessEntry> processes = processTable();
  std::vector<pid_t> ancestors = {getpid()};
  std::int64_t total = 0;
  for (std::size_t found = 0; found < ancestors.size(); ++found)
    for (const ProcessEntry& process : processes)
      if (process.parent == ancestors[found]) {
        ancestors.push_back(process.pid);
        total += process.cpuMicroseconds;
      }
  return total;
}

// A run's use of the CPU and of memory, as its cgroup counts it, or as its
// processes do without one: from its start on. Before a run starts and
// once it has been swept, the runner has no descendant alive.
class RunUsage {
 public:
  explicit RunUsage(bool cgroup) : cgroup_(cgroup) {
    if (cgroup_ && write(kRunnerMemoryPeak, "0", 1) < 0) cgroup_ = false;
    startedAt_ = cgroup_ ? cgroupCpu() : reapedCpu();
  }
  // While the run goes on.
  std::int64_t cpuSoFar() const {
    return (cgroup_ ? cgroupCpu() : reapedCpu() + aliveCpu()) - startedAt_;
  }
  // Once all of it has gone.
  std::int64_t cpuInAll() const { return (cgroup_ ? cgroupCpu() : reapedCpu()) - startedAt_; }
  // The most it held at once, once it has ended: with a cgroup, all its
  // processes together; else the largest process.
  std::int64_t peakKib(const rusage& ofFirst) const {
    if (cgroup_) return counterValue(kRunnerMemoryPeak) / 1024;
    rusage reaped{};
    getrusage(RUSAGE_CHILDREN, &reaped);
    return std::max(ofFirst.ru_maxrss, reaped.ru_maxrss);
  }

 private:
  static std::int64_t cgroupCpu() { return counterValue(kRunnerCpuUsage) / 1000; }
  bool cgroup_;
  std::int64_t startedAt_ = 0;
};

// Why the runner ended a run, if it did.
enum class Ended { kNot, kByTheJudge, kCpuLimit, kMemoryLimit };

// Waits for the run pid to end, ending it at its CPU time, at the memory
// limit, or when the judge asks. Looks at the CPU time every 100 ms at
// most, and not at all in runs shorter than that.
Ended awaitRun(const Runs& runs, pid_t pid, const RunUsage& usage, std::int64_t budget, int* status,
               rusage* ofFirst, bool* judgeGone) {
  const int exitFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  Ended ended = Ended::kNot;
  const auto end = [&](Ended why) {
    if (ended == Ended::kNot) ended = why;
    ::kill(-pid, SIGKILL);
    if (runs.sandboxed) ::kill(-1, SIGKILL);
  };
  for (;;) {
    pollfd watched[3] = {
        {kRunnerSocket, POLLIN, 0}, {runs.memoryEvents, POLLIN, 0}, {exitFd, POLLIN, 0}};
    // Without a pidfd (kernels before 5.3), look for the end every 2 ms.
    const int wait = ended != Ended::kNot ? (exitFd >= 0 ? -1 : 2) : exitFd >= 0 ? 100 : 2;
    const int ready = poll(watched, exitFd >= 0 ? 3 : 2, wait);
    if (ready < 0 && errno != EINTR) break;
    if (watched[0].revents != 0) {
      char kill[8];
      int unused[kRunDescriptors] = {-1, -1, -1};
      if (receiveWithDescriptors(kRunnerSocket, kill, sizeof kill, unused) <= 0) *judgeGone = true;
      end(Ended::kByTheJudge);
    }
    if (watched[1].revents != 0) end(Ended::kMemoryLimit);
    if (ended == Ended::kNot && ready == 0 && usage.cpuSoFar() >= budget) end(Ended::kCpuLimit);
    if (wait4(pid, status, WNOHANG, ofFirst) == pid) break;
  }
  if (exitFd >= 0) close(exitFd);
  return ended;
}

// How a run that started ended, for the judge.
RunReport reportOf(Ended ended, int status, std::int64_t cpu, std::int64_t budget,
                   std::int64_t peak) {
  using Ending = RunResult::Ending;
  const bool signaled = WIFSIGNALED(status);
  // Past its CPU time, a process is sent SIGXCPU, then SIGKILL.
  const bool cpuLimit =
      ended == Ended::kCpuLimit ||
      (ended == Ended::kNot && signaled &&
       (WTERMSIG(status) == SIGXCPU || (WTERMSIG(status) == SIGKILL && cpu >= budget)));
  const Ending ending = cpuLimit ? Ending::CpuLimit : signaled ? Ending::Signaled : Ending::Exited;
  const int value = signaled ? WTERMSIG(status) : WEXITSTATUS(status);
  return {static_cast<std::int32_t>(ending), value, cpu, peak,
          ended == Ended::kMemoryLimit ? 1 : 0};
}

// One run: start it, wait for it to end or for the judge to kill it, clear
// up after it. False when the judge has gone.
bool serveRun(const Runs& runs, const RunRequest& request, const int* fds) {
  const char* scratch = runs.scratch.c_str();
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) return false;
  if (runs.memoryEvents >= 0) {
    std::uint64_t before;  // an event of the last run's end
    while (read(runs.memoryEvents, &before, sizeof before) > 0) {
    }
  }
  // Its home and its temporary files are the scratch folder too.
  const Start start{runs, baseName(runs.program), std::string("HOME=") + scratch,
                    std::string("TMPDIR=") + scratch,
                    "/proc/self/fd/" + std::to_string(runs.programFd)};
  const RunUsage usage(runs.cgroup);
  const pid_t pid = fork();
  if (pid == 0) startProgram(start, fds, request, errorPipe[1]);
  for (int i = 0; i < kRunDescriptors; ++i) close(fds[i]);
  close(errorPipe[1]);
  RunReport report{static_cast<std::int32_t>(RunResult::Ending::Exited), 0, 0, 0, 0};
  int startError = 0;
  const bool notStarted = pid < 0 || read(errorPipe[0], &startError, sizeof startError) > 0;
  close(errorPipe[0]);
  bool judgeGone = false;
  if (notStarted) {
    report = {static_cast<std::int32_t>(RunResult::Ending::NotStarted),
              pid < 0 ? errno : startError, 0, 0, 0};
    sweep(pid > 0 ? pid : 0, runs.sandboxed, runs.uid);
  } else {
    const std::int64_t budget = std::int64_t{request.cpuMilliseconds} * 1000;
    int status = 0;
    rusage ofFirst{};
    const Ended ended = awaitRun(runs, pid, usage, budget, &status, &ofFirst, &judgeGone);
    // What it left counts too: measured once all of it is gone.
    sweep(pid, runs.sandboxed, runs.uid);
    report = reportOf(ended, status, usage.cpuInAll(), budget, usage.peakKib(ofFirst));
  }
  emptyFolder(scratch);
  if (!runs.sandboxed && runs.uid != 0) removeLeftFiles(runs.uid);
  return !judgeGone && send(kRunnerSocket, &report, sizeof report, MSG_NOSIGNAL) == sizeof report;
}

// Ends the runner once the judge has gone, however it went: an
// unsandboxed runner's folder is on the machine's own disk, and would
// otherwise stay after a judge that was killed. _exit: nothing of the
// judge's own runs at exit.
[[noreturn]] void leave(const char* folder, bool sandboxed, int status = 0) {
  if (!sandboxed) {
    emptyFolder(folder);
    rmdir(folder);
  }
  _exit(status);
}

// The program copied to path, root's and read-only, for a run's user who
// may not reach the original. False when it cannot be.
bool copyProgram(const char* from, const std::string& to) {
  std::ifstream source(from, std::ios::binary);
  std::ofstream copy(to, std::ios::binary | std::ios::trunc);
  copy << source.rdbuf();
  copy.close();
  return source && copy && chmod(to.c_str(), 0555) == 0;
}

// Whether every folder on the way to folder lets others through: a run's
// own user must reach its folder.
bool othersCanReach(const std::string& folder) {
  for (std::string at = folder; !at.empty();) {
    struct stat info;
    if (stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
    const std::size_t slash = at.rfind('/');
    at = slash == 0 || slash == std::string::npos ? (at == "/" ? "" : "/") : at.substr(0, slash);
  }
  return true;
}

}  // namespace

namespace {

// Where the runs happen, and what they run.
struct RunnerPlace {
  std::string folder;   // leave() removes it (unless sandboxed)
  std::string runs;     // the runs' scratch folder
  std::string program;  // the program, or its copy that the run's user may run
  bool script = false;
};

// The runs' folder: the sandbox's own /tmp, or one made here under the
// folder given (TMPDIR), which leave() removes. For a user of their own,
// it holds the program's copy, read-only, and their folder, theirs.
RunnerPlace placeRuns(std::string program, bool sandboxed, uid_t uid, const std::string& folder) {
  RunnerPlace place{folder, folder, std::move(program), false};
  if (sandboxed) return place;
  // A folder the run's user cannot reach (a private TMPDIR) gives way to /tmp.
  if (uid != 0 && !othersCanReach(folder)) place.folder = "/tmp";
  place.folder += "/testqueue-judge.XXXXXX";
  if (mkdtemp(place.folder.data()) == nullptr) std::exit(2);
  place.runs = place.folder;
  if (uid == 0) return place;
  // The user runs the program as others may: read and run it. One that
  // others may not is copied, the copy read-only and the runner's.
  struct stat info;
  std::ifstream head(place.program, std::ios::binary);
  place.script = head.get() == '#' && head.get() == '!';
  const mode_t needed = place.script ? (S_IXOTH | S_IROTH) : S_IXOTH;
  bool ready = chmod(place.folder.c_str(), 0711) == 0;
  if (ready && (stat(place.program.c_str(), &info) != 0 || (info.st_mode & needed) != needed)) {
    const std::string copy = place.folder + "/" + baseName(place.program);
    ready = copyProgram(place.program.c_str(), copy);
    place.program = copy;
  }
  place.runs = place.folder + "/runs";
  ready = ready && mkdir(place.runs.c_str(), 0700) == 0 && chown(place.runs.c_str(), uid, uid) == 0;
  if (!ready) leave(place.folder.c_str(), sandboxed, 2);
  return place;
}

// Told when a run reaches the memory limit: it ends there and then, rather
// than go on without the processes the OOM killer took. -1 without a cgroup.
int memoryEventsOfCgroup(bool cgroup, const RunnerPlace& place, bool sandboxed) {
  if (!cgroup) return -1;
  const int memoryEvents = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  const std::string asked = std::to_string(memoryEvents) + " " + std::to_string(kRunnerOomControl);
  if (memoryEvents < 0 ||
      write(kRunnerEventControl, asked.data(), asked.size()) != static_cast<ssize_t>(asked.size()))
    leave(place.folder.c_str(), sandboxed, 2);
  return memoryEvents;
}

// Each run the judge asks for, until the judge goes.
[[noreturn]] void serveRuns(const Runs& runs, const RunnerPlace& place, bool sandboxed) {
  for (;;) {
    RunRequest request{};
    int fds[kRunDescriptors] = {-1, -1, -1};
    const ssize_t got = receiveWithDescriptors(kRunnerSocket, &request, sizeof request, fds);
    if (got <= 0) leave(place.folder.c_str(), sandboxed);  // the judge has gone
    if (got != sizeof request || fds[0] < 0 || fds[1] < 0 || fds[2] < 0) {
      // A kill that came after its run ended.
      for (const int fd : fds)
        if (fd >= 0) close(fd);
      continue;
    }
    if (!serveRun(runs, request, fds)) leave(place.folder.c_str(), sandboxed);
  }
}

}  // namespace

int runnerMain(int argc, char** argv) {
  // argv: the flag, the program, "sandboxed" (or kProgramByDescriptor) or
  // "limits", the folder, and
  // for limits as root, the user the runs take.
  if (argc != 5 && argc != 6) return 2;
  const bool byDescriptor = std::strcmp(argv[3], kProgramByDescriptor) == 0;
  const bool sandboxed = byDescriptor || std::strcmp(argv[3], "sandboxed") == 0;
  const uid_t uid = argc == 6 ? static_cast<uid_t>(std::strtoul(argv[5], nullptr, 10)) : 0;
  // Started from a descriptor, its name would be the descriptor's number.
  if (sandboxed) prctl(PR_SET_NAME, ".runner");
  RunnerPlace place = placeRuns(argv[2], sandboxed, uid, argv[4]);
  // Nothing of the judge stays in reach of the runs: the descriptor of its
  // binary, which the runner came by, and the runner's memory, which a
  // process that is not dumpable keeps from ptrace and /proc. A program
  // that came by a descriptor (a sandbox of a user of its own) runs from it.
  int programFd = -1;
  if (byDescriptor) {
    programFd = kRunnerProgram;
    fcntl(programFd, F_SETFD, FD_CLOEXEC);
    char head[2] = {};
    place.script = pread(programFd, head, sizeof head, 0) == 2 && head[0] == '#' && head[1] == '!';
  }
  close_range(kRunnerBinary, byDescriptor ? kRunnerBinary : kRunnerProgram, 0);
  const bool cgroup = fcntl(kRunnerCpuUsage, F_GETFD) >= 0;
  const int memoryEvents = memoryEventsOfCgroup(cgroup, place, sandboxed);
  close_range(cgroup ? kRunnerEventControl + 1 : kRunnerCpuUsage, ~0U, 0);
  if (uid != 0 && !sandboxed && (programFd = open(place.program.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
    leave(place.folder.c_str(), sandboxed);
  prctl(PR_SET_DUMPABLE, 0);
  if (!sandboxed) prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Runs start with every signal's default, whatever the judge was given
  // (nohup ignores SIGHUP): the runner keeps none but its own SIGPIPE.
  for (int signal = 1; signal < NSIG; ++signal) std::signal(signal, SIG_DFL);
  std::signal(SIGPIPE, SIG_IGN);
  serveRuns(
      {place.program, sandboxed, place.runs, uid, programFd, place.script, cgroup, memoryEvents},
      place, sandboxed);
}
