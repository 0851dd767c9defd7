// The judge on a busy machine and beside other judges: CPU time decides a
// run, so verdicts do not depend on what else runs; a run's limits hold
// for all its processes together; nothing of a run outlives the judge,
// whoever runs it; scripts pass in every mode; a program that hangs costs
// a bounded time. The load tests make every core busy, so CTest runs them
// alone (RUN_SERIAL).

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "JudgeCommand.h"
#include "running/ProgramRunner.h"
#include "running/RunCgroup.h"
#include "running/RunUsers.h"

namespace {

using std::chrono::milliseconds;

const std::string kStudents = TESTQUEUE_STUDENTS_DIR;

std::string student(const std::string& name) { return kStudents + "/" + name; }

const std::vector<std::string> kFaithful = {
    student("student_faithful"),           student("student_ok_slow"),
    student("student_ok_reads_all_first"), student("faithful_script.sh"),
    student("faithful_perl.pl"),           student("faithful_python.py")};

int coresOfThisTest() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Busy loops on every core this test may use, timesOver each: children of
// the test, killed when it ends.
class BusyMachine {
 public:
  explicit BusyMachine(int timesOver) {
    for (int i = 0; i < coresOfThisTest() * timesOver; ++i) {
      const pid_t pid = fork();
      if (pid == 0)
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
      if (pid > 0) loops_.push_back(pid);
    }
  }
  ~BusyMachine() {
    for (const pid_t pid : loops_) kill(pid, SIGKILL);
    for (const pid_t pid : loops_) waitpid(pid, nullptr, 0);
  }
  BusyMachine(const BusyMachine&) = delete;
  BusyMachine& operator=(const BusyMachine&) = delete;

 private:
  std::vector<pid_t> loops_;
};

// The judge's JSON report of programs on a seed's sessions.
std::string reportOf(const OwnFolder& dir, const std::string& seed,
                     const std::vector<std::string>& programs, Ran* ran) {
  const std::string path = dir / ("seed-" + seed + ".json");
  std::vector<std::string> args = {"--random", "40", "--seed", seed, "--score", "--json", path};
  args.insert(args.end(), programs.begin(), programs.end());
  *ran = judge(args, ChildProcess::Console::Pipes, milliseconds(600000));
  return withoutTimes(readAll(path));
}

// Root, setpriv, and a user that reaches the build and the students: what
// a test needs to run the judge as a user of its own. Why not, when not.
std::string cannotRunAsAUser(uid_t user) {
  if (geteuid() != 0) return "needs root: to run the judge as a user of the test's own";
  if (access("/usr/bin/setpriv", X_OK) != 0) return "needs setpriv";
  const pid_t probe = fork();
  if (probe == 0) {
    const bool reaches = setgid(user) == 0 && setuid(user) == 0 &&
                         access(TESTQUEUE_JUDGE, X_OK) == 0 &&
                         access(student("faithful_perl.pl").c_str(), R_OK | X_OK) == 0;
    _exit(reaches ? 0 : 1);
  }
  int reached = 0;
  waitpid(probe, &reached, 0);
  if (!WIFEXITED(reached) || WEXITSTATUS(reached) != 0)
    return "another user cannot reach the build here (a folder of root's alone?)";
  return "";
}

// The judge as that user.
Ran judgeAs(uid_t user, std::vector<std::string> args) {
  const std::string id = std::to_string(user);
  args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid", id, "--regid", id, "--clear-groups",
                             TESTQUEUE_JUDGE});
  ChildProcess child(args);
  child.closeInput();
  const auto status = child.awaitExit(milliseconds(300000));
  return {status ? exitCode(*status) : -1, child.output(), child.errors()};
}

bool bubblewrapWorks() {
  std::string warning;
  return !planSandbox(true, &warning).bwrap.empty();
}

// ---- Verdicts do not depend on the load ----

// Faithful programs, each needing about a millisecond of CPU a session,
// pass every session with every core busy twenty times over, and the
// report on three seeds is a quiet machine's, figure for figure but the
// times.
TEST(Load, FaithfulProgramsPassAndReportAsOnAQuietMachine) {
  const OwnFolder quiet;
  const OwnFolder loaded;
  for (const std::string seed : {"3", "11", "19"}) {
    Ran ran;
    const std::string expected = reportOf(quiet, seed, kFaithful, &ran);
    ASSERT_EQ(ran.status, 0) << ran.output << ran.errors;
    std::string got;
    {
      const BusyMachine busy(20);
      got = reportOf(loaded, seed, kFaithful, &ran);
    }
    EXPECT_EQ(ran.status, 0) << ran.output << ran.errors;
    EXPECT_EQ(got.find("\"verdict\": \"timeout\""), std::string::npos) << ran.output;
    EXPECT_EQ(got, expected) << "seed " << seed;
  }
}

// On a loaded machine too, a program that computes forever ends at its CPU
// time, and one that waits forever at its wall-clock time, each named.
TEST(Load, ASpinnerAndASleeperEachNameTheirLimit) {
  Ran ran;
  {
    const BusyMachine busy(20);
    ran = judge({"--random", "0", "--no-shrink", "--timeout", "0.5", student("attack_spin"),
                 student("attack_hang")},
                ChildProcess::Console::Pipes, milliseconds(300000));
  }
  EXPECT_EQ(ran.status, 1) << ran.output << ran.errors;
  EXPECT_NE(ran.output.find("timeout  " + student("attack_spin") + ": used 500 ms of CPU time"),
            std::string::npos)
      << ran.output;
  EXPECT_NE(
      ran.output.find("timeout  " + student("attack_hang") + ": waited 20 s without finishing"),
      std::string::npos)
      << ran.output;
}

// Sources built side by side on a busy machine all compile: a worker that
// forks while another writes its program or its compiler's script must
// not leave that file busy when it is run ("Text file busy"). Without the
// sandbox, where a runner runs the file at once, four judges at once on a
// busy machine lost a build in one round of six.
TEST(Load, EverySourceOfAClassCompiles) {
  const OwnFolder dir;
  const std::string source = readAll(TESTQUEUE_STUDENT_SOURCE);
  constexpr int kStudents = 64;
  for (int i = 0; i < kStudents; ++i) {
    const std::string folder = dir / ("class/student-" + std::to_string(i));
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/queue.c") << source;
  }
  const std::string passed =
      std::to_string(kStudents) + " programs, " + std::to_string(kStudents) + " pass";
  const BusyMachine busy(2);
  for (int round = 0; round < 3; ++round) {
    std::vector<Ran> judged(4);
    std::vector<std::thread> judges;
    for (Ran& ran : judged)
      judges.emplace_back([&] {
        ran = judge({"--no-sandbox", "--random", "1", "--no-shrink", "--class", dir / "class"},
                    ChildProcess::Console::Pipes, milliseconds(300000));
      });
    for (std::thread& thread : judges) thread.join();
    for (const Ran& ran : judged) {
      EXPECT_EQ(ran.status, 0) << ran.errors;
      EXPECT_NE(ran.output.find(passed), std::string::npos) << ran.output;
    }
  }
}

// ---- Judges side by side ----

// A class folder of faithful and faulty programs, one that forks and
// leaves its children among them.
void makeClass(const OwnFolder& dir) {
  const std::vector<std::string> programs = {"student_faithful", "student_ok_slow",
                                             "student_fault_full_no_modulo",
                                             "student_fault_message_dot", "attack_fork"};
  for (const std::string& name : programs) {
    const std::string folder = dir / ("class/" + name);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(student(name), folder + "/queue");
  }
}

// Two judges at once without the sandbox, as root, one of them as if in
// another root (a /run of its own, so no lock file of the other's shows):
// each gives the verdicts one judge alone gives.
TEST(SideBySide, TwoJudgesWithoutTheSandboxGiveOneJudgesVerdicts) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: only then do runs take users of their own";
  const std::vector<std::string> elsewhere = {"/usr/bin/unshare",
                                              "--mount",
                                              "--propagation",
                                              "private",
                                              "/bin/sh",
                                              "-c",
                                              "mount -t tmpfs none /run && exec \"$@\"",
                                              "sh"};
  {
    std::vector<std::string> probe = elsewhere;
    probe.emplace_back("/bin/true");
    ChildProcess child(probe);
    child.closeInput();
    const auto status = child.awaitExit(milliseconds(30000));
    if (!status || exitCode(*status) != 0)
      GTEST_SKIP() << "cannot give a judge a /run of its own here (unshare and mount): "
                   << child.errors();
  }
  const OwnFolder dir;
  makeClass(dir);
  const auto args = [&](const std::string& json) {
    return std::vector<std::string>{TESTQUEUE_JUDGE, "--no-sandbox", "--random", "60",
                                    "--seed",        "20261224",     "--json",   json,
                                    "--class",       dir / "class"};
  };
  ChildProcess alone(args(dir / "alone.json"));
  alone.closeInput();
  const auto aloneStatus = alone.awaitExit(milliseconds(300000));
  ASSERT_TRUE(aloneStatus.has_value());
  ASSERT_EQ(exitCode(*aloneStatus), 1) << alone.output() << alone.errors();
  std::vector<std::string> inAnother = elsewhere;
  const std::vector<std::string> second = args(dir / "second.json");
  inAnother.insert(inAnother.end(), second.begin(), second.end());
  ChildProcess first(args(dir / "first.json"));
  ChildProcess other(inAnother);
  first.closeInput();
  other.closeInput();
  const auto firstStatus = first.awaitExit(milliseconds(300000));
  const auto otherStatus = other.awaitExit(milliseconds(300000));
  ASSERT_TRUE(firstStatus && otherStatus);
  EXPECT_EQ(exitCode(*firstStatus), 1) << first.output() << first.errors();
  EXPECT_EQ(exitCode(*otherStatus), 1) << other.output() << other.errors();
  const std::string expected = withoutTimes(readAll(dir / "alone.json"));
  EXPECT_EQ(withoutTimes(readAll(dir / "first.json")), expected) << first.output();
  EXPECT_EQ(withoutTimes(readAll(dir / "second.json")), expected) << other.output();
}

// ---- Nothing outlives the judge ----

// As a user of its own, without the sandbox: programs that kill their
// parent (the runner) or have a child kill it leave no process behind.
TEST(Outliving, AsAUserWithoutTheSandboxARunThatKillsItsRunnerLeavesNothing) {
  const uid_t kUser = userOfThisTest(1);
  if (const std::string why = cannotRunAsAUser(kUser); !why.empty()) GTEST_SKIP() << why;
  const Ran ran = judgeAs(kUser, {"--no-sandbox", "--random", "3", "--no-shrink", "--jobs", "2",
                                  student("attack_kill_parent"), student("attack_kill_runner"),
                                  student("student_faithful")});
  EXPECT_NE(ran.output.find("pass  " + student("student_faithful")), std::string::npos)
      << ran.output << ran.errors;
  int left = 1;
  for (int waited = 0; (left = static_cast<int>(processesByUser()[kUser])) > 0 && waited < 200;
       ++waited)
    std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(left, 0) << "processes of the runs outlived the judge";
}

// As root without the sandbox, what a run of a user of its own leaves in
// /tmp, /var/tmp and /dev/shm goes with the run.
TEST(Leftovers, AsRootWithoutTheSandboxARunsFilesInSharedFoldersAreRemoved) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: only then do runs take users of their own";
  // Users of this test's own, from a base no other test takes.
  const unsigned base = 2310000000U + static_cast<unsigned>(getpid() % 100000) * 4;
  const Ran ran = judge({"--no-sandbox", "--jobs", "2", "--random", "3", "--run-user",
                         std::to_string(base), "--no-shrink", student("attack_leave_files")});
  EXPECT_EQ(ran.status, 1) << ran.output << ran.errors;
  std::vector<std::string> left;
  for (const char* folder : {"/tmp", "/var/tmp", "/dev/shm"})
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      struct stat info;
      if (lstat(entry.path().c_str(), &info) == 0 && info.st_uid >= base && info.st_uid < base + 4)
        left.push_back(entry.path());
    }
  EXPECT_TRUE(left.empty()) << left.front() << " and " << left.size() - 1 << " more stayed";
}

// ---- Scripts, in every mode ----

struct Mode {
  const char* name;
  bool asUser;
  bool sandboxed;
};

class Scripts : public testing::TestWithParam<Mode> {};

// Each run opens its own descriptor of a script: a Perl script, which reads
// the very descriptor it was started by, passes every session too.
TEST_P(Scripts, PerlPythonAndShellPassWithSeveralJobs) {
  const uid_t kUser = userOfThisTest(2);
  if (GetParam().asUser)
    if (const std::string why = cannotRunAsAUser(kUser); !why.empty()) GTEST_SKIP() << why;
  if (!GetParam().asUser && geteuid() != 0)
    GTEST_SKIP() << "needs root: the judge runs as the test's user already";
  if (GetParam().sandboxed && !bubblewrapWorks()) GTEST_SKIP() << "bubblewrap cannot run here";
  const std::vector<std::string> scripts = {
      student("faithful_perl.pl"), student("faithful_python.py"), student("faithful_script.sh")};
  std::vector<std::string> args = {"--random", "30", "--jobs", "3"};
  if (!GetParam().sandboxed) args.emplace_back("--no-sandbox");
  args.insert(args.end(), scripts.begin(), scripts.end());
  const Ran ran = GetParam().asUser ? judgeAs(kUser, args) : judge(args);
  EXPECT_EQ(ran.status, 0) << ran.output << ran.errors;
  for (const std::string& script : scripts)
    EXPECT_NE(ran.output.find("pass  " + script), std::string::npos) << ran.output;
}

INSTANTIATE_TEST_SUITE_P(Modes, Scripts,
                         testing::Values(Mode{"RootWithoutSandbox", false, false},
                                         Mode{"RootSandboxed", false, true},
                                         Mode{"UserWithoutSandbox", true, false},
                                         Mode{"UserSandboxed", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Limits for the run as a whole ----

class WholeRun : public testing::TestWithParam<bool> {};

// Ten children of 200 MiB each: the run ends at its memory limit, and the
// JSON gives the run's peak, not its first process's.
TEST_P(WholeRun, TenChildrenOf200MiBEndAtTheRunsMemoryLimit) {
  if (!planCgroups().usable())
    GTEST_SKIP() << "no cgroup can be made here (" << planCgroups().why << ")";
  if (GetParam() && !bubblewrapWorks()) GTEST_SKIP() << "bubblewrap cannot run here";
  const OwnFolder dir;
  std::vector<std::string> args = {
      "--random", "0", "--no-shrink", "--json", dir / "report.json", student("attack_fork_memory")};
  if (!GetParam()) args.insert(args.begin(), "--no-sandbox");
  const Ran ran = judge(args);
  EXPECT_NE(ran.output.find("crash  " + student("attack_fork_memory") +
                            ": killed by SIGKILL at "
                            "the memory limit"),
            std::string::npos)
      << ran.output << ran.errors;
  const std::string json = readAll(dir / "report.json");
  const std::size_t at = json.find("\"max_rss_kib\": ");
  ASSERT_NE(at, std::string::npos) << json;
  const long long peak = std::stoll(json.substr(at + 15));
  EXPECT_GE(peak, 900LL << 10) << "the peak of its first process alone?";
  EXPECT_LE(peak, 1024LL << 10);
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeRun, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Sandboxed" : "LimitsOnly");
});

// ---- A bounded cost for a program that hangs ----

// A student whose program sleeps costs its program's time and one more
// timeout, not a timeout for every session; the report says how many
// sessions were left out.
TEST(Budget, ASleepingStudentCostsItsTimePlusOneTimeout) {
  const OwnFolder dir;
  std::filesystem::create_directories(dir / "class/sleeper");
  std::filesystem::copy_file(student("attack_hang"), dir / "class/sleeper/queue");
  const auto started = std::chrono::steady_clock::now();
  const Ran ran = judge({"--program-seconds", "3", "--wall-timeout", "1", "--jobs", "4", "--json",
                         dir / "report.json", "--class", dir / "class"});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(ran.status, 1) << ran.output << ran.errors;
  EXPECT_NE(ran.output.find("timeout  sleeper"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("sessions were left out"), std::string::npos) << ran.output;
  // 3 s, one more timeout of 1 s, and the judge's own start and end, which
  // a machine busy with another checkout's tests stretches; a judge that
  // left out no session would wait 1 s for each of 500 on 4 workers, 125 s.
  EXPECT_LT(took, std::chrono::seconds(30)) << ran.output;
  const std::string json = readAll(dir / "report.json");
  EXPECT_EQ(json.find("\"sessions_left_out\": 0,"), std::string::npos) << json;
}

}  // namespace
