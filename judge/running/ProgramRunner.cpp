#include "running/ProgramRunner.h"

#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "running/Orphans.h"
#include "running/ReleaseMarkScan.h"
#include "running/RunnerChannel.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where the program stands in the sandbox, when it is bound there by its
// path. The runner, and a program that comes by a descriptor, stand
// nowhere: each is started from its descriptor.
constexpr const char* kSandboxedProgramFolder = "/sandbox";

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// What a script's #! line says: the program it names, the interpreter that
// runs (env's first word that is no option, for #!/usr/bin/env NAME), and
// whether the line ends with a carriage return.
struct Shebang {
  std::string path;
  std::string name;
  bool crlf;
};

std::optional<Shebang> shebangOf(const std::string& program) {
  std::ifstream file(program, std::ios::binary);
  std::string line;
  if (!std::getline(file, line) || line.rfind("#!", 0) != 0) return std::nullopt;
  Shebang shebang{"", "", !line.empty() && line.back() == '\r'};
  if (shebang.crlf) line.pop_back();
  std::istringstream words(line.substr(2));
  words >> shebang.path;
  shebang.name = baseName(shebang.path);
  if (shebang.name == "env")
    for (std::string word; words >> word;)
      if (word[0] != '-') {
        shebang.name = word;
        break;
      }
  return shebang;
}

// The interpreter a script names on its #! line, as a path, or nothing.
// #!/usr/bin/env NAME: the program env starts is NAME, found on the PATH.
std::optional<std::string> interpreterOf(const std::string& program) {
  const auto shebang = shebangOf(program);
  if (!shebang || shebang->path.empty()) return std::nullopt;
  if (shebang->name != baseName(shebang->path))
    for (const char* folder : {"/usr/local/bin/", "/usr/bin/", "/bin/"})
      if (access((folder + shebang->name).c_str(), X_OK) == 0)
        return std::string(folder) + shebang->name;
  return shebang->path;
}

// Whether path lies in the system's folders, which every sandbox shows.
bool inSystemFolders(const std::string& path) {
  for (const char* folder : {"/usr/", "/bin/", "/sbin/", "/lib"})
    if (path.rfind(folder, 0) == 0) return true;
  return false;
}

// The reference where a run could find it in the system's folders: the
// judge's own binary, and any TestQueue or testqueue-judge in their
// program folders or on the judge's PATH that lies within them.
std::vector<std::string> referenceCopies(const SandboxPlan& plan) {
  std::vector<std::string> folders = {"/usr/local/bin", "/usr/bin", "/bin",      "/usr/local/sbin",
                                      "/usr/sbin",      "/sbin",    "/usr/games"};
  if (const char* path = std::getenv("PATH")) {
    std::istringstream parts(path);
    for (std::string folder; std::getline(parts, folder, ':');)
      if (!folder.empty()) folders.push_back(folder);
  }
  std::vector<std::string> copies;
  const auto add = [&](const std::string& candidate) {
    char* real = realpath(candidate.c_str(), nullptr);
    if (real == nullptr) return;
    const std::string path = real;
    std::free(real);
    if (inSystemFolders(path) && std::find(copies.begin(), copies.end(), path) == copies.end())
      copies.push_back(path);
  };
  add(plan.judgeBinary);
  for (const std::string& folder : folders)
    for (const char* name : {"TestQueue", "testqueue-judge"}) add(folder + "/" + name);
  return copies;
}

// bubblewrap's arguments for a runner of program. byDescriptor: the
// program comes on kRunnerProgram, copied in, rather than bound by its path.
std::vector<std::string> sandboxArguments(const SandboxPlan& plan, const std::string& program,
                                          bool byDescriptor) {
  std::vector<std::string> args = {
      plan.bwrap, "--unshare-all", "--die-with-parent", "--new-session", "--as-pid-1", "--cap-drop",
      "ALL"};
  // Started with no environment, bubblewrap passes none; --clearenv says
  // so again where it is known (0.5 on).
  if (plan.bwrapHas.clearenv) args.emplace_back("--clearenv");
  // The system's own programs and libraries, read-only, so that a script
  // finds od, awk or python3 where it expects them: /usr, the folders
  // beside it, and the few files of /etc that programs read. Nothing else of
  // the machine: no home folder, no sessions, no other program.
  for (const char* folder : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
    struct stat info;
    if (lstat(folder, &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      char target[4096];
      const ssize_t length = readlink(folder, target, sizeof target - 1);
      if (length <= 0) continue;
      args.insert(args.end(), {"--symlink", std::string(target, length), folder});
    } else if (S_ISDIR(info.st_mode)) {
      args.insert(args.end(), {"--ro-bind", folder, folder});
    }
  }
  for (const char* file : {"/etc/ld.so.cache", "/etc/alternatives", "/etc/localtime"})
    args.insert(args.end(), {"--ro-bind-try", file, file});
  // Neither TestQueue nor the judge is there for a run to hand its session
  // to: each copy in those folders stands masked by an empty device.
  for (const std::string& reference : referenceCopies(plan))
    args.insert(args.end(), {"--ro-bind", "/dev/null", reference});
  const std::string inside = std::string(kSandboxedProgramFolder) + "/" + baseName(program);
  args.insert(args.end(), {"--proc", "/proc", "--dev", "/dev"});
  if (plan.bwrapHas.size) args.insert(args.end(), {"--size", std::to_string(kSandboxTmpBytes)});
  args.insert(args.end(), {"--tmpfs", "/tmp"});
  if (!byDescriptor) args.insert(args.end(), {"--ro-bind", program, inside});
  // The interpreter a #! line names, when it lies elsewhere (one that
  // --interpreter allows, say, under /tmp): bound after the private /tmp,
  // so that it shows through.
  if (const auto interpreter = interpreterOf(program);
      interpreter && !inSystemFolders(*interpreter))
    args.insert(args.end(), {"--ro-bind-try", *interpreter, *interpreter});
  // /tmp, 64 MiB, is the one place a run can write: the root and /dev,
  // which bubblewrap makes as memory-backed folders of their own (/sandbox
  // and /dev/shm among them), go read-only once all is in place. The
  // devices stay writable: each is a mount of its own.
  args.insert(args.end(), {"--remount-ro", "/dev", "--remount-ro", "/"});
  args.insert(args.end(),
              {"--chdir", "/tmp", "--", "/proc/self/fd/" + std::to_string(kRunnerBinary),
               kRunnerFlag, inside, byDescriptor ? kProgramByDescriptor : "sandboxed", "/tmp"});
  return args;
}

// Writes to a pipe whose reader may have gone, without the SIGPIPE that
// would end the judge (or whatever program judges through this): the
// signal is blocked for the write, and a pending one taken.
ssize_t writeQuietly(int fd, const char* bytes, std::size_t size) {
  sigset_t pipeSignal;
  sigset_t before;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  const ssize_t written = write(fd, bytes, size);
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    const timespec none{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

// The interpreters a script may name on its #! line, by name: shells and
// the usual scripting languages, with a version after the name or not
// (python3.11). Nothing else, so that a script cannot hand its sessions
// over to a program that answers for it, such as TestQueue itself.
constexpr const char* kInterpreters[] = {"sh",     "bash",    "dash", "ksh",  "zsh",
                                         "python", "python3", "perl", "ruby", "node",
                                         "nodejs", "php",     "lua"};

bool isKnownInterpreter(const std::string& name) {
  for (const char* known : kInterpreters) {
    const std::size_t size = std::strlen(known);
    if (name.compare(0, size, known) == 0 &&
        name.find_first_not_of("0123456789.", size) == std::string::npos)
      return true;
  }
  return false;
}

// Why a script's #! line is refused, or nothing: it must end with a plain
// line end, and name a known interpreter, directly or through env, or one
// of those allowed.
std::optional<std::string> refusedInterpreter(const std::string& program,
                                              const std::vector<std::string>& allowed) {
  const auto shebang = shebangOf(program);
  if (shebang && shebang->crlf)
    return std::string(
        "has a #! line that ends with a carriage return (CRLF line ends): the "
        "system would look for an interpreter whose name ends in \\r; save it "
        "with LF line ends");
  if (!shebang || shebang->path.empty())
    return std::string("has a #! line that names no interpreter");
  const std::string& path = shebang->path;
  const std::string& name = shebang->name;
  const bool named = std::find(allowed.begin(), allowed.end(), path) != allowed.end() ||
                     std::find(allowed.begin(), allowed.end(), name) != allowed.end();
  // The system's own, never a file a student could have put in place; and
  // never the reference, wherever it lies.
  auto interpreter = interpreterOf(program);
  if (interpreter) {
    char* real = realpath(interpreter->c_str(), nullptr);
    if (real != nullptr) interpreter = std::string(real);  // else none: it cannot start
    std::free(real);
  }
  if (!named && !(interpreter && inSystemFolders(*interpreter)))
    return "has a #! line that names " + path +
           ", which is not the system's own interpreter (under /usr, /bin or /lib); "
           "--interpreter PATH allows another";
  if (interpreter && fileHoldsReleaseMark(*interpreter))
    return "hands in the reference: its #! line names " + *interpreter +
           ", which holds TestQueue's release mark";
  if (isKnownInterpreter(baseName(name)) || named) return std::nullopt;
  std::string known;
  for (const char* each : kInterpreters) known += (known.empty() ? "" : ", ") + std::string(each);
  return "has a #! line that names " + (name == baseName(path) ? path : name) +
         ", which is not an interpreter the judge runs scripts with (" + known +
         "); --interpreter PATH allows another";
}

}  // namespace

std::optional<std::string> cannotRun(const std::string& program,
                                     const std::vector<std::string>& interpreters) {
  struct stat info;
  if (stat(program.c_str(), &info) != 0)
    return "cannot be found: " + std::string(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return std::string("is not a regular file");
  if (access(program.c_str(), X_OK) != 0) return std::string("is not executable (chmod +x?)");
  std::ifstream file(program, std::ios::binary);
  unsigned char header[20] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  if (file.gcount() >= 2 && header[0] == '#' && header[1] == '!')
    return refusedInterpreter(program, interpreters);
  if (file.gcount() >= 2 && header[0] == 'M' && header[1] == 'Z')
    return std::string("is a Windows program, not one for Linux");
  if (file.gcount() < 20 || std::memcmp(header, ELFMAG, SELFMAG) != 0)
    return std::string("is neither a program for this machine nor a script starting with #!");
  std::uint16_t machine;
  std::memcpy(&machine, header + 18, sizeof machine);
  std::ifstream self("/proc/self/exe", std::ios::binary);
  unsigned char own[20] = {};
  self.read(reinterpret_cast<char*>(own), sizeof own);
  std::uint16_t ownMachine;
  std::memcpy(&ownMachine, own + 18, sizeof ownMachine);
  if (machine != ownMachine || header[EI_CLASS] != own[EI_CLASS])
    return "is built for another machine (ELF machine " + std::to_string(machine) +
           ", this one runs " + std::to_string(ownMachine) + ")";
  return std::nullopt;
}

// Whether bubblewrap makes the namespaces the runs use, for the judge's own
// user or, as user, another's.
// What bwrap --help lists, by which the judge knows what this bubblewrap
// takes (it has no other way to say).
std::string optionsListed(const std::string& bwrap) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return "";
  const pid_t pid = forkChild();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 2);
    execl(bwrap.c_str(), bwrap.c_str(), "--help", static_cast<char*>(nullptr));
    _exit(1);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; pid > 0 && (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  close(pipeFds[0]);
  if (pid > 0) {
    waitpid(pid, nullptr, 0);
    forgetChild(pid);
  }
  return text;
}

bool lists(const std::string& help, const char* option) {
  const std::string named = std::string(option) + " ";
  return help.find("    " + named) != std::string::npos || help.find(named) != std::string::npos;
}

bool sandboxes(const std::string& bwrap, std::optional<uid_t> user = std::nullopt) {
  const pid_t pid = forkChild();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0)) _exit(1);
    execl(bwrap.c_str(), bwrap.c_str(), "--unshare-all", "--die-with-parent", "--as-pid-1",
          "--ro-bind", "/", "/", "--proc", "/proc", "--tmpfs", "/tmp", "--", "/bin/true",
          static_cast<char*>(nullptr));
    _exit(1);
  }
  int status = 0;
  const bool reaped = pid > 0 && waitpid(pid, &status, 0) == pid;
  if (pid > 0) forgetChild(pid);
  return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

SandboxPlan planSandbox(bool wanted, std::string* warning) {
  SandboxPlan plan;
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) fail("cannot find the judge's own executable");
  plan.judgeBinary.assign(self, length);
  plan.cgroups = planCgroups();
  if (!wanted) {
    *warning = "running programs without a sandbox (--no-sandbox): limits only";
    return plan;
  }
  std::string bwrap;
  for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    if (access((std::string(folder) + "bwrap").c_str(), X_OK) == 0) {
      bwrap = std::string(folder) + "bwrap";
      break;
    }
  if (bwrap.empty()) {
    *warning = "bubblewrap (bwrap) is not installed: programs run with limits only, unsandboxed";
    return plan;
  }
  // Namespaces may be off: try one, as the runs will use them.
  if (!sandboxes(bwrap)) {
    *warning =
        "bubblewrap cannot make namespaces here (user namespaces off?): "
        "programs run with limits only, unsandboxed";
    return plan;
  }
  plan.bwrap = bwrap;
  const std::string help = optionsListed(bwrap);
  plan.bwrapHas.clearenv = lists(help, "--clearenv");
  plan.bwrapHas.size = lists(help, "--size");
  // As root, the runs' sandboxes take users of their own only where
  // bubblewrap works for one (nobody, for the try).
  constexpr uid_t kNobody = 65534;
  plan.forAUser = geteuid() != 0 || sandboxes(bwrap, kNobody);
  return plan;
}

ProgramRunner::ProgramRunner(std::string program, SandboxPlan plan, unsigned runUser)
    : program_(std::move(program)), plan_(std::move(plan)), runUser_(runUser) {
  // Runs start in a folder of their own: the program's path must not
  // depend on where the judge stands.
  if (char* absolute = realpath(program_.c_str(), nullptr)) {
    program_ = absolute;
    std::free(absolute);
  }
  // An unsandboxed runner makes its runs' folder under TMPDIR itself, and
  // removes it when it ends: so no folder is left, whenever the judge ends.
  if (plan_.bwrap.empty()) {
    const char* temporary = std::getenv("TMPDIR");
    scratch_ = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
  }
  start();
}

ProgramRunner::~ProgramRunner() { stop(); }

namespace {

// In the forked child: joins the runner's cgroup, takes the runner's
// descriptors (given, kRunnerSocket on, in RunnerChannel.h's order) and
// becomes the runner, through bubblewrap as runUser when not 0.
constexpr std::size_t kRunnerDescriptors = kRunnerEventControl - kRunnerSocket + 1;

[[noreturn]] void becomeRunner(const RunCgroup* group, const int (&given)[kRunnerDescriptors],
                               unsigned runUser, const std::vector<char*>& argv) {
  // In the group before anything else starts, and, where it may be, out of
  // reach of the OOM killer (the run takes its own score back): at the
  // memory limit, the run is ended, not the runner.
  if (group != nullptr) {
    group->join();
    const int score = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (score >= 0 && write(score, "-1000", 5) < 0) {
      // Without CAP_SYS_RESOURCE: the runner is small, and the OOM killer
      // takes the largest process.
    }
  }
  // Its own process group: a Ctrl-C at the terminal ends the judge, whose
  // going then ends the runner, after it has killed its run.
  setpgid(0, 0);
  // One it does not get stays closed, so that it knows what it has. Copied
  // out of the way first, so that none lands on another's number; dup2
  // then clears close-on-exec.
  int copies[kRunnerDescriptors];
  for (std::size_t i = 0; i < kRunnerDescriptors; ++i)
    copies[i] = given[i] >= 0 ? fcntl(given[i], F_DUPFD, 10) : -1;
  for (std::size_t i = 0; i < kRunnerDescriptors; ++i) {
    const int number = kRunnerSocket + static_cast<int>(i);
    if (copies[i] >= 0)
      dup2(copies[i], number);
    else
      close(number);
  }
  close_range(kRunnerEventControl + 1, ~0U, 0);
  // Nothing of the judge's terminal: bubblewrap would make a terminal on
  // its standard output the sandbox's /dev/console. Each run gets its own
  // descriptors from the judge.
  const int nothing = open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd)
    if (nothing >= 0 && nothing != fd) dup2(nothing, fd);
  if (nothing > 2) close(nothing);
  // bubblewrap as that user: its namespaces are then the user's, whose
  // process limit binds, and nothing in them can signal the judge.
  if (runUser != 0 && (setgroups(0, nullptr) != 0 || setgid(runUser) != 0 || setuid(runUser) != 0))
    _exit(127);
  // No environment of the judge's either: a run gets its own three
  // variables, and an older bubblewrap has no --clearenv.
  char* const noEnvironment[] = {nullptr};
  execve(argv[0], argv.data(), noEnvironment);
  _exit(127);
}

// The program copied into memory that no one may change (sealed), which
// a run's user may run and read, however its file is kept: how it comes
// into a sandbox of a user of its own. -1 when it cannot be copied.
int sealedCopyOf(const std::string& program) {
  const int file = open(program.c_str(), O_RDONLY | O_CLOEXEC);
  // Named as the program, which its processes' /proc/PID/exe then says.
  const int copy =
      file < 0 ? -1 : memfd_create(baseName(program).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  bool copied = copy >= 0;
  char buffer[1 << 16];
  for (ssize_t got; copied && (got = read(file, buffer, sizeof buffer)) != 0;)
    copied = got > 0 && write(copy, buffer, static_cast<std::size_t>(got)) == got;
  if (file >= 0) close(file);
  copied = copied && fchmod(copy, 0555) == 0 &&
           fcntl(copy, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) == 0;
  if (!copied && copy >= 0) close(copy);
  return copied ? copy : -1;
}

}  // namespace

std::vector<std::string> ProgramRunner::runnerArguments(bool byDescriptor) const {
  if (!plan_.bwrap.empty()) return sandboxArguments(plan_, program_, byDescriptor);
  std::vector<std::string> args{plan_.judgeBinary, kRunnerFlag, program_, "limits", scratch_};
  if (runUser_ != 0) args.push_back(std::to_string(runUser_));
  return args;
}

void ProgramRunner::start() {
  // The runner's few MiB count in its group too; its runs get the rest.
  if (plan_.cgroups.usable())
    cgroup_ = takeCgroup(
        plan_.cgroups, kRunMemoryBytes,
        (plan_.processLimit != 0 ? plan_.processLimit : kRunProcesses) + kRunnerProcesses);
  const RunCgroup* group = cgroup_.get();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) fail("socketpair");
  const bool sandboxed = !plan_.bwrap.empty();
  // A sandbox of a user of its own starts as that user, who may not reach
  // the program's folder: the program comes through a descriptor.
  const bool byDescriptor = sandboxed && runUser_ != 0;
  std::vector<std::string> args = runnerArguments(byDescriptor);
  const int binary = sandboxed ? open(plan_.judgeBinary.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (sandboxed && binary < 0) fail("cannot open " + plan_.judgeBinary);
  const int programFile = byDescriptor ? sealedCopyOf(program_) : -1;
  if (byDescriptor && programFile < 0) {
    close(binary);
    fail("cannot open " + program_);
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int given[kRunnerDescriptors] = {pair[1],
                                         binary,
                                         programFile,
                                         group ? group->cpuUsage() : -1,
                                         group ? group->memoryPeak() : -1,
                                         group ? group->oomControl() : -1,
                                         group ? group->eventControl() : -1};
  const pid_t pid = forkChild();
  if (pid == 0) becomeRunner(group, given, byDescriptor ? runUser_ : 0, argv);
  close(pair[1]);
  if (programFile >= 0) close(programFile);
  if (binary >= 0) close(binary);
  if (pid < 0) {
    close(pair[0]);
    giveBackCgroup(std::move(cgroup_));
    fail("cannot start a runner");
  }
  socket_ = pair[0];
  runnerPid_ = pid;
}

void ProgramRunner::stop() {
  if (socket_ < 0) return;
  close(socket_);  // the runner kills its run, clears up and ends
  socket_ = -1;
  // A sandboxed runner is its namespace's process 1: killing bubblewrap
  // ends them all.
  if (!plan_.bwrap.empty()) kill(-runnerPid_, SIGKILL);
  // An unsandboxed runner ends by itself; one that does not, within 5 s, is killed.
  int status = 0;
  for (int waited = 0; waitpid(runnerPid_, &status, WNOHANG) == 0; ++waited) {
    if (waited == 5000) {
      kill(-runnerPid_, SIGKILL);
      waitpid(runnerPid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  forgetChild(runnerPid_);
  runnerPid_ = -1;
  giveBackCgroup(std::move(cgroup_));
  // A runner that ended by itself swept its runs first. One that did not
  // (a run of the judge's own user can kill it) left them to the judge.
  if (plan_.bwrap.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) killOrphans();
}

std::chrono::milliseconds defaultWallTime(std::chrono::milliseconds cpuTime) {
  return std::max(10 * cpuTime, std::chrono::milliseconds(20000));
}

namespace {

// One run's exchange with its runner and its program: the input fed, the
// output and standard error read, and the runner's report, within the
// limits. A descriptor is -1 once closed.
class RunExchange {
 public:
  RunExchange(int socket, std::string_view input, const RunLimits& limits, const int pipes[3],
              bool sent)
      : socket_(socket),
        input_(input),
        limits_(limits),
        toProgram_(pipes[0]),
        fromProgram_(pipes[1]),
        errorsOfProgram_(pipes[2]),
        sent_(sent),
        started_(Clock::now()),
        deadline_(started_ + limits.wallTime) {
    if (input.empty() || !sent) closeOne(toProgram_);
  }
  ~RunExchange() { closeAll(); }
  RunExchange(const RunExchange&) = delete;
  RunExchange& operator=(const RunExchange&) = delete;

  // Until the runner has reported and the program's output has ended, or
  // the time is up; then every pipe is closed.
  void exchange();

  RunResult result;
  std::optional<RunReport> report;
  std::optional<RunResult::Ending> stopped;  // why the judge killed it

 private:
  static void closeOne(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  void closeAll() {
    closeOne(toProgram_);
    closeOne(fromProgram_);
    closeOne(errorsOfProgram_);
  }
  static bool ended(ssize_t n) { return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR); }
  void stopRun(RunResult::Ending why);
  void feed();
  void readOutput();
  void readErrors();
  bool readReport();

  const int socket_;
  const std::string_view input_;
  const RunLimits& limits_;
  int toProgram_, fromProgram_, errorsOfProgram_;
  const bool sent_;
  std::size_t written_ = 0;
  const Clock::time_point started_;
  // The wall-clock limit; once the runner has reported, every process of
  // the run is gone and its output ends by itself: the deadline then only
  // bounds the reading, and decides nothing.
  Clock::time_point deadline_;
  char buffer_[65536];
};

void RunExchange::stopRun(RunResult::Ending why) {
  if (stopped) return;
  stopped = why;
  const char kill = 'k';
  send(socket_, &kill, 1, MSG_NOSIGNAL);
  deadline_ = Clock::now() + std::chrono::seconds(30);  // for the runner's report
}

void RunExchange::feed() {
  const ssize_t n = writeQuietly(toProgram_, input_.data() + written_, input_.size() - written_);
  if (n > 0) written_ += static_cast<std::size_t>(n);
  if ((n < 0 && errno != EAGAIN && errno != EINTR) || written_ == input_.size())
    closeOne(toProgram_);  // all fed, or it stopped reading
}

void RunExchange::readOutput() {
  const ssize_t n = read(fromProgram_, buffer_, sizeof buffer_);
  if (n > 0 && !stopped) result.output.append(buffer_, static_cast<std::size_t>(n));
  if (ended(n)) closeOne(fromProgram_);
  if (result.output.size() > limits_.outputLimit) {
    result.output.resize(limits_.outputLimit);
    stopRun(RunResult::Ending::OutputLimit);
  }
}

// The first of it is kept to show; the rest is only counted.
void RunExchange::readErrors() {
  const ssize_t n = read(errorsOfProgram_, buffer_, sizeof buffer_);
  if (n > 0) {
    result.errorBytes += static_cast<std::size_t>(n);
    const std::size_t room = RunResult::kErrorsKept - result.errors.size();
    result.errors.append(buffer_, std::min(room, static_cast<std::size_t>(n)));
  }
  if (ended(n)) closeOne(errorsOfProgram_);
}

bool RunExchange::readReport() {
  RunReport got{};
  if (recv(socket_, &got, sizeof got, 0) != sizeof got) return false;
  report = got;
  result.wallMilliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count();
  deadline_ = Clock::now() + limits_.wallTime;
  return true;
}

void RunExchange::exchange() {
  while (sent_ && (!report || fromProgram_ >= 0 || errorsOfProgram_ >= 0)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0) {
      if (stopped || report) break;  // a runner that does not answer is ended by the caller
      stopRun(RunResult::Ending::TimedOut);
      continue;
    }
    pollfd watched[4] = {{toProgram_, POLLOUT, 0},
                         {fromProgram_, POLLIN, 0},
                         {report ? -1 : socket_, POLLIN, 0},
                         {errorsOfProgram_, POLLIN, 0}};
    if (poll(watched, 4, static_cast<int>(left)) < 0 && errno != EINTR) break;
    if (toProgram_ >= 0 && watched[0].revents != 0) feed();
    if (fromProgram_ >= 0 && watched[1].revents != 0) readOutput();
    if (errorsOfProgram_ >= 0 && watched[3].revents != 0) readErrors();
    if (!report && watched[2].revents != 0 && !readReport()) break;
  }
  closeAll();
}

}  // namespace

RunResult ProgramRunner::run(std::string_view input, const RunLimits& limits) {
  if (socket_ < 0) start();
  int in[2];
  int out[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    fail("pipe");
  const RunRequest request{static_cast<std::uint32_t>(limits.cpuTime.count()), kRunMemoryBytes,
                           kRunFileBytes,
                           plan_.processLimit != 0 ? plan_.processLimit : kRunProcesses};
  const int given[kRunDescriptors] = {in[0], out[1], err[1]};
  const bool sent = sendWithDescriptors(socket_, &request, sizeof request, given, kRunDescriptors);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  const int ours[3] = {in[1], out[0], err[0]};
  for (const int fd : ours) fcntl(fd, F_SETFL, O_NONBLOCK);
  RunExchange run(socket_, input, limits, ours, sent);
  run.exchange();
  RunResult& result = run.result;
  if (!run.report) {
    // A runner that does not answer is ended; the next run starts another.
    stop();
    // Only a run of the runner's own user, outside the sandbox, can end it:
    // elsewhere a runner that ended is the judge's failure.
    if (!run.stopped && (!plan_.bwrap.empty() || runUser_ != 0))
      throw std::runtime_error("the runner for " + program_ + " ended unexpectedly");
    if (!run.stopped) run.stopped = RunResult::Ending::RunnerEnded;
  }
  const std::optional<RunReport>& report = run.report;
  result.cpuMilliseconds = report ? report->cpuMicroseconds / 1000 : 0;
  result.maxResidentKib = report ? report->maxResidentKib : 0;
  result.memoryLimitHit = report && report->memoryLimitHit != 0;
  if (run.stopped) {
    result.ending = *run.stopped;
  } else {
    result.ending = static_cast<RunResult::Ending>(report->ending);
    result.value = report->value;
  }
  return std::move(result);
}
