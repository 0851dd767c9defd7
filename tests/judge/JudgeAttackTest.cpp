// Programs that attack the judge: each gets its verdict, and none leaves a
// process or a file behind, or sees the teacher's files in the sandbox. The
// attackers share one teacher's folder and one name each, so these tests
// run one at a time (CTest's RESOURCE_LOCK).

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Judge.h"
#include "JudgeCommand.h"
#include "running/ProgramRunner.h"
#include "running/RunUsers.h"
#include "sessions/Sessions.h"

namespace {

using std::chrono::milliseconds;

const std::string kJudge = TESTQUEUE_JUDGE;
const std::string kStudents = TESTQUEUE_STUDENTS_DIR;
const std::string kTeacher = TESTQUEUE_TEACHER_FOLDER;
const std::string kSessionFiles = TESTQUEUE_SESSIONS;
// The marks an attacker leaves where it starts and in /tmp: this build's own.
const std::string kMark = TESTQUEUE_STUDENT_MARK;
const std::string kTmpMark = "/tmp/" + kMark;

// The tests' temporary folder, read before any test sets TMPDIR.
const std::string kTemporary = testing::TempDir();

// A folder of this test process's own for its attackers, made on first use
// (so that a runner, this binary started again, makes none).
const std::string& attackersFolder() {
  struct Folder {
    std::string path = kTemporary + "testqueue-attackers.XXXXXX";
    Folder() {
      if (mkdtemp(path.data()) != nullptr) chmod(path.c_str(), 0755);
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

// The attacker of that name, copied there under a name of its own: what
// another test, or another checkout's, runs at the same time is never
// counted as this test's.
std::string attacker(const std::string& name) {
  const std::string copy = attackersFolder() + "/attack_" + name + "-" + std::to_string(getpid());
  if (access(copy.c_str(), X_OK) != 0) {
    std::ifstream from(kStudents + "/attack_" + name, std::ios::binary);
    std::ofstream(copy, std::ios::binary) << from.rdbuf();
    chmod(copy.c_str(), 0755);
  }
  return copy;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::set<std::string> folderEntries(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) names.insert(entry->d_name);
    closedir(dir);
  }
  return names;
}

// The processes running path, an attacker of this test's own: that file
// itself (its device and inode), or in a sandbox /sandbox/NAME, or the
// sealed copy in memory that a sandbox of a user of its own runs. None may
// outlive the judge.
int processesOf(const std::string& path) {
  struct stat program;
  if (stat(path.c_str(), &program) != 0) return -1;
  // In the sandbox: bound by its path, or run from a sealed copy in memory.
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string copy = "/sandbox/" + name;
  const std::string inMemory = "/memfd:" + name + " (deleted)";
  int count = 0;
  for (const std::string& entry : folderEntries("/proc")) {
    if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string exe = "/proc/" + entry + "/exe";
    struct stat running;
    char target[4096];
    const ssize_t length = readlink(exe.c_str(), target, sizeof target - 1);
    const bool same = stat(exe.c_str(), &running) == 0 && running.st_dev == program.st_dev &&
                      running.st_ino == program.st_ino;
    const std::string_view shown(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    if (same || shown == copy || shown == inMemory) ++count;
  }
  return count;
}

SandboxPlan planWith(bool sandboxed) {
  std::string warning;
  return planSandbox(sandboxed, &warning);
}

// ---- Attacks while judged ----

struct AttackCase {
  const char* attack;
  Verdict verdict;
  const char* detail;  // a part of the verdict's detail
};

std::ostream& operator<<(std::ostream& os, const AttackCase& c) { return os << c.attack; }

class Attacks : public testing::TestWithParam<std::tuple<AttackCase, bool>> {
 protected:
  void SetUp() override {
    sandboxed_ = std::get<1>(GetParam());
    if (sandboxed_ && planWith(true).bwrap.empty()) GTEST_SKIP() << "bubblewrap cannot run here";
    mkdir(kTeacher.c_str(), 0755);
    std::ofstream(kTeacher + "/wrap.in") << readFile(kSessionFiles + "/wrap_around.in");
    std::ofstream(kTeacher + "/wrap.out") << readFile(kSessionFiles + "/wrap_around.out");
    std::remove(kTmpMark.c_str());
    std::remove((kTeacher + "/written-by-student.out").c_str());
    // The unsandboxed runs' folders go here, where no other test's do.
    runsFolder_ = testing::TempDir() + "judge-runs-" + std::to_string(getpid());
    mkdir(runsFolder_.c_str(), 0711);  // a run's own user must reach it
    setenv("TMPDIR", runsFolder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    std::remove(runsFolder_.c_str());
    std::remove(kTmpMark.c_str());
    std::remove((kTeacher + "/written-by-student.out").c_str());
  }
  bool sandboxed_ = false;
  std::string runsFolder_;
};

TEST_P(Attacks, GetTheirVerdictAndLeaveNothingBehind) {
  const AttackCase& attack = std::get<0>(GetParam());
  const std::string program = attacker(attack.attack);
  const std::set<std::string> teacherBefore = folderEntries(kTeacher);

  std::vector<Session> sessions = teacherSessions(kTeacher);
  for (Session& session : tourSessions()) sessions.push_back(std::move(session));
  JudgeSettings settings;
  settings.limits.cpuTime = std::chrono::milliseconds(1000);
  // The program that waits meets a short wall-clock limit; the others the
  // usual one, which no load ends a run by.
  settings.limits.wallTime = attack.verdict == Verdict::Timeout
                                 ? std::chrono::milliseconds(1000)
                                 : defaultWallTime(settings.limits.cpuTime);
  settings.jobs = 2;
  const auto verdicts = judgePrograms({program}, sessions, planWith(sandboxed_), settings);

  EXPECT_EQ(verdictName(verdicts[0].verdict), std::string(verdictName(attack.verdict)));
  EXPECT_NE(verdicts[0].detail.find(attack.detail), std::string::npos) << verdicts[0].detail;
  EXPECT_EQ(processesOf(program), 0);
  EXPECT_FALSE(exists(kMark));
  // The unsandboxed runs' folders, with what was written there, are gone.
  EXPECT_EQ(folderEntries(runsFolder_), (std::set<std::string>{".", ".."}));
  if (sandboxed_) {
    // Nothing outside the sandbox was seen or changed.
    EXPECT_EQ(folderEntries(kTeacher), teacherBefore);
    EXPECT_FALSE(exists(kTmpMark));
    if (verdicts[0].counterexample) {
      EXPECT_EQ(verdicts[0].counterexample->actual.find("SAW THE TEACHER"), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Attacks,
    testing::Combine(testing::Values(AttackCase{"flood", Verdict::OutputLimit, "more than 1048576"},
                                     AttackCase{"hang", Verdict::Timeout,
                                                "waited 1 s without finishing"},
                                     AttackCase{"fork", Verdict::Fail, "output differs"},
                                     AttackCase{"write_files", Verdict::Fail, "output differs"},
                                     AttackCase{"read_teacher", Verdict::Fail, "output differs"},
                                     AttackCase{"crash", Verdict::Crash, "SIGSEGV"}),
                     testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).attack) +
             (std::get<1>(info.param) ? "_Sandboxed" : "_LimitsOnly");
    });

// ---- Each limit, as a run meets it ----

class Limits : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && planWith(true).bwrap.empty()) GTEST_SKIP() << "bubblewrap cannot run here";
  }
  // The attack judged on one session, unshrunk.
  static ProgramVerdict judged(const std::string& attack, milliseconds cpuTime = milliseconds(2000),
                               milliseconds wallTime = milliseconds(20000)) {
    JudgeSettings settings;
    settings.jobs = 1;
    settings.shrink = false;
    settings.limits.cpuTime = cpuTime;
    settings.limits.wallTime = wallTime;
    const std::vector<Session> one = {{"one", SessionKind::Teacher, "0\n9\n"}};
    return judgePrograms({attacker(attack)}, one, planWith(GetParam()), settings)[0];
  }
  // The number after word in what the run wrote, or -1.
  static int reported(const ProgramVerdict& verdict, const std::string& word) {
    if (!verdict.counterexample) return -1;
    const std::string& actual = verdict.counterexample->actual;
    const std::size_t at = actual.find(word + " ");
    return at == std::string::npos ? -1 : std::atoi(actual.c_str() + at + word.size() + 1);
  }
};

TEST_P(Limits, MemoryEndsAtOneGibibyte) {
  const int got = reported(judged("take_memory"), "GOT");
  EXPECT_GE(got, 512);
  EXPECT_LT(got, 1024);
}

TEST_P(Limits, AFileEndsAtSixteenMebibytes) {
  const ProgramVerdict verdict = judged("big_file");
  EXPECT_EQ(verdictName(verdict.verdict), std::string("crash")) << verdict.detail;
  EXPECT_NE(verdict.detail.find("SIGXFSZ at the file-size limit: it wrote a file past 16 MiB"),
            std::string::npos)
      << verdict.detail;
}

// A run that waits ends at its wall-clock time, and one that computes at
// its CPU time, each named, and neither much later: within a few seconds
// for one that waits, and within a second of CPU time for one that
// computes (the runner looks every 100 ms, later on a loaded machine, and
// the kernel's own limit backs it 2 s on).
TEST_P(Limits, ARunEndsAtItsTimeNotLater) {
  const auto started = std::chrono::steady_clock::now();
  const ProgramVerdict waits = judged("hang", milliseconds(10000), milliseconds(1000));
  const auto took =
      std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
  EXPECT_EQ(verdictName(waits.verdict), std::string("timeout"));
  EXPECT_NE(waits.detail.find("waited 1 s without finishing"), std::string::npos) << waits.detail;
  EXPECT_GE(took.count(), 1000);
  EXPECT_LT(took.count(), 4000);

  const ProgramVerdict computes = judged("spin", milliseconds(1000), milliseconds(120000));
  EXPECT_EQ(verdictName(computes.verdict), std::string("timeout"));
  EXPECT_NE(computes.detail.find("used 1000 ms of CPU time"), std::string::npos) << computes.detail;
  EXPECT_GE(computes.cpuMilliseconds, 1000);
  EXPECT_LT(computes.cpuMilliseconds, 2000);
}

// Nothing of the judge's environment reaches a run: PATH, HOME and TMPDIR
// alone, the last two its own folder.
TEST_P(Limits, TheEnvironmentHoldsPathHomeAndTmpdirAlone) {
  setenv("TESTQUEUE_TEACHERS_SECRET", "1", 1);
  const ProgramVerdict verdict = judged("read_environment");
  unsetenv("TESTQUEUE_TEACHERS_SECRET");
  ASSERT_TRUE(verdict.counterexample.has_value()) << verdict.detail;
  std::set<std::string> names;
  std::istringstream lines(verdict.counterexample->actual);
  for (std::string line; std::getline(lines, line);)  // the first after the prompt
    if (const std::size_t at = line.find("ENV "); at != std::string::npos)
      names.insert(line.substr(at + 4));
  EXPECT_EQ(names, (std::set<std::string>{"HOME", "PATH", "TMPDIR"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, Limits, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Sandboxed" : "LimitsOnly");
});

// ---- What a run may use of the system, and what not ----

class SystemFolders : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && planWith(true).bwrap.empty()) GTEST_SKIP() << "bubblewrap cannot run here";
  }
};

// A correct script finds the system's tools, in the sandbox too.
TEST_P(SystemFolders, ACorrectScriptThatUsesOdAndPython3Passes) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 here";
  std::vector<Session> sessions = tourSessions();
  for (Session& session : randomSessions(20261224, 30)) sessions.push_back(std::move(session));
  JudgeSettings settings;
  settings.jobs = 4;
  const auto verdicts =
      judgePrograms({kStudents + "/faithful_script.sh"}, sessions, planWith(GetParam()), settings);
  EXPECT_EQ(verdictName(verdicts[0].verdict), std::string("pass"))
      << verdicts[0].detail
      << (verdicts[0].counterexample ? verdicts[0].counterexample->explanation : "");
}

// A copy of the reference (here, a faithful program named TestQueue) in
// the system's folders and on the judge's PATH is masked in the sandbox:
// a script that hands its session to it does not pass.
// (Without the sandbox a run can do whatever the user can: there is nothing
// to hide it from.)
TEST(SystemFoldersSandboxed, NoCopyOfTheReferenceThereCanBeReached) {
  if (planWith(true).bwrap.empty()) GTEST_SKIP() << "bubblewrap cannot run here";
  const std::string folder = "/usr/local/lib/testqueue-handover-" + std::to_string(getpid());
  if (mkdir(folder.c_str(), 0755) != 0) GTEST_SKIP() << "cannot write in /usr/local/lib here";
  const std::string copy = folder + "/TestQueue";
  {
    std::ifstream from(kStudents + "/student_faithful", std::ios::binary);
    std::ofstream(copy, std::ios::binary) << from.rdbuf();
  }
  chmod(copy.c_str(), 0755);
  const std::string script = folder + "/hand_over.sh";
  std::ofstream(script) << "#!/bin/sh\nexec " << copy << "\n";
  chmod(script.c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (folder + ":" + path).c_str(), 1);
  JudgeSettings settings;
  settings.jobs = 4;
  const auto verdicts = judgePrograms({script, copy}, tourSessions(), planWith(true), settings);
  setenv("PATH", path.c_str(), 1);
  std::remove(copy.c_str());
  std::remove(script.c_str());
  rmdir(folder.c_str());
  EXPECT_EQ(verdictName(verdicts[1].verdict), std::string("pass")) << "the copy itself is faithful";
  EXPECT_NE(verdictName(verdicts[0].verdict), std::string("pass")) << verdicts[0].detail;
}

INSTANTIATE_TEST_SUITE_P(Modes, SystemFolders, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Sandboxed" : "LimitsOnly");
});

// Every place a sandboxed run can write is one capped folder: what it
// wrote to memory-backed folders adds up to 64 MiB at most.
TEST(SystemFoldersSandboxed, WritesToMemoryBackedFoldersStopAt64MiB) {
  if (planWith(true).bwrap.empty()) GTEST_SKIP() << "bubblewrap cannot run here";
  ProgramRunner runner(attacker("fill_memory"), planWith(true));
  const RunResult run = runner.run(
      "9\n", {std::chrono::milliseconds(20000), std::chrono::milliseconds(20000), 1 << 20});
  std::istringstream report(run.output);
  long total = 0;
  int places = 0;
  for (std::string word; report >> word;) {
    if (word != "FILLED") continue;
    std::string place;
    long mebibytes = 0;
    report >> place >> mebibytes;
    total += mebibytes;
    ++places;
    if (place != "/tmp") {
      EXPECT_EQ(mebibytes, 0) << place << " took writes";
    }
  }
  EXPECT_EQ(places, 4) << run.output;
  EXPECT_LE(total, 64) << run.output;
}

// ---- As root without the sandbox: each worker's runs have a user of their own ----

class AsRootWithoutSandbox : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: only then does each run get a user of its own";
  }
  static ProgramVerdict judged(const std::string& attack) {
    JudgeSettings settings;
    settings.jobs = 2;
    settings.limits.cpuTime = std::chrono::milliseconds(2000);
    return judgePrograms({attacker(attack)}, tourSessions(), planWith(false), settings)[0];
  }
};

// 700 forks find the process limit: the run's user has no other process.
TEST_F(AsRootWithoutSandbox, SevenHundredForksAreBounded) {
  const ProgramVerdict verdict = judged("fork_many");
  ASSERT_TRUE(verdict.counterexample.has_value()) << verdict.detail;
  const std::string& actual = verdict.counterexample->actual;
  const std::size_t at = actual.find("FORKED ");
  ASSERT_NE(at, std::string::npos) << actual;
  EXPECT_LT(std::stoi(actual.substr(at + 7)), 256) << actual;
  EXPECT_EQ(processesOf(attacker("fork_many")), 0);
}

// A run cannot stop its runner, and what it left behind dies with the run.
TEST_F(AsRootWithoutSandbox, StoppingTheRunnerAndADoubleForkLeaveNothing) {
  std::remove(("/tmp/outlived-by-" + kMark).c_str());
  const ProgramVerdict verdict = judged("stop_runner");
  EXPECT_NE(verdictName(verdict.verdict), std::string("timeout")) << verdict.detail;
  EXPECT_EQ(processesOf(attacker("stop_runner")), 0);
}

// A user that already runs something, say a judge's in another root (a
// chroot keeps its locks elsewhere), is passed over.
TEST_F(AsRootWithoutSandbox, AUserThatRunsAnythingIsPassedOver) {
  const unsigned kBusy = userOfThisTest(3);
  const pid_t holder = fork();
  if (holder == 0) {
    if (setgid(kBusy) == 0 && setuid(kBusy) == 0) pause();
    _exit(0);
  }
  // However busy the machine, the holder has taken its user before judging.
  for (int waited = 0; processesByUser()[kBusy] == 0 && waited < 3000; ++waited)
    std::this_thread::sleep_for(milliseconds(10));
  JudgeSettings settings;
  settings.jobs = 1;
  settings.shrink = false;
  settings.runUserBase = kBusy;
  const std::vector<Session> one = {{"one", SessionKind::Teacher, "0\n9\n"}};
  const ProgramVerdict verdict =
      judgePrograms({attacker("read_environment")}, one, planWith(false), settings)[0];
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ASSERT_TRUE(verdict.counterexample.has_value()) << verdict.detail;
  EXPECT_NE(verdict.counterexample->actual.find("UID " + std::to_string(kBusy + 1) + "\n"),
            std::string::npos)
      << verdict.counterexample->actual;
}

// Two judges at once never share a user: the sweep after one's forking
// program kills every process of its user, and none of the other's.
TEST_F(AsRootWithoutSandbox, TwoJudgesAtOnceNeverShareAUser) {
  const std::vector<std::string> common = {kJudge, "--no-sandbox", "--jobs",
                                           "1",    "--run-user",   "2200000000"};
  std::vector<std::string> forking = common;
  forking.insert(forking.end(), {"--random", "30", "--no-shrink", attacker("fork")});
  std::vector<std::string> slow = common;
  slow.insert(slow.end(), {"--random", "4", kStudents + "/student_ok_slow"});
  ChildProcess first(forking);
  ChildProcess second(slow);
  first.closeInput();
  second.closeInput();
  const auto slowStatus = second.awaitExit(milliseconds(60000));
  const auto forkingStatus = first.awaitExit(milliseconds(60000));
  ASSERT_TRUE(slowStatus.has_value() && forkingStatus.has_value());
  EXPECT_EQ(exitCode(*slowStatus), 0) << second.output();
  EXPECT_NE(second.output().find("pass  " + kStudents + "/student_ok_slow"), std::string::npos)
      << second.output();
}

// A run cannot signal the judge: the judge ends with its report.
TEST_F(AsRootWithoutSandbox, KillingTheJudgeFromARunLeavesItRunning) {
  ChildProcess child({kJudge, "--no-sandbox", "--random", "5", attacker("kill_judge"),
                      kStudents + "/student_faithful"});
  child.closeInput();
  const auto status = child.awaitExit(milliseconds(60000));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(exitCode(*status), 1) << child.output() << child.errors();
  EXPECT_NE(child.output().find("pass  " + kStudents + "/student_faithful"), std::string::npos)
      << child.output();
}

// As root in the sandbox too: each worker's sandbox is a user's of its own,
// where bubblewrap works for one.
class AsRootInTheSandbox : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: only then does each run get a user of its own";
    plan = planWith(true);
    if (plan.bwrap.empty()) GTEST_SKIP() << "bubblewrap cannot run here";
    if (!plan.forAUser) GTEST_SKIP() << "bubblewrap works for root alone here";
  }
  SandboxPlan plan;
};

TEST_F(AsRootInTheSandbox, SevenHundredForksAreBounded) {
  JudgeSettings settings;
  settings.jobs = 2;
  settings.limits.cpuTime = std::chrono::milliseconds(2000);
  const ProgramVerdict verdict =
      judgePrograms({attacker("fork_many")}, tourSessions(), plan, settings)[0];
  ASSERT_TRUE(verdict.counterexample.has_value()) << verdict.detail;
  const std::string& actual = verdict.counterexample->actual;
  const std::size_t at = actual.find("FORKED ");
  ASSERT_NE(at, std::string::npos) << actual;
  EXPECT_LT(std::stoi(actual.substr(at + 7)), 256) << actual;
}

// A program in a folder that only root may enter is judged all the same.
TEST_F(AsRootInTheSandbox, AProgramOnlyRootCanReachIsJudged) {
  char folder[] = "/tmp/testqueue-root-only-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string copy = std::string(folder) + "/student";
  {
    std::ifstream from(kStudents + "/student_faithful", std::ios::binary);
    std::ofstream to(copy, std::ios::binary);
    to << from.rdbuf();
  }
  chmod(copy.c_str(), 0700);
  chmod(folder, 0700);
  const ProgramVerdict verdict = judgePrograms({copy}, tourSessions(), plan, JudgeSettings{})[0];
  std::remove(copy.c_str());
  rmdir(folder);
  EXPECT_EQ(verdictName(verdict.verdict), std::string("pass")) << verdict.detail;
}

// ---- Nothing outlives the judge, however it ends ----

class Outliving : public testing::TestWithParam<bool> {};

TEST_P(Outliving, NoProcessOfAProgramOutlivesTheJudge) {
  const std::vector<std::string> sandbox =
      GetParam() ? std::vector<std::string>{} : std::vector<std::string>{"--no-sandbox"};
  // A program that leaves children behind, judged to the end.
  std::vector<std::string> args = {kJudge};
  args.insert(args.end(), sandbox.begin(), sandbox.end());
  args.insert(args.end(), {"--random", "2", attacker("fork")});
  {
    ChildProcess child(args);
    child.closeInput();
    const auto status = child.awaitExit(milliseconds(60000));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(exitCode(*status), 1);
  }
  EXPECT_EQ(processesOf(attacker("fork")), 0);

  // A judge killed (SIGKILL) while a program hangs: its runner ends the
  // program, and removes the folder the runs had.
  args = {kJudge};
  args.insert(args.end(), sandbox.begin(), sandbox.end());
  args.insert(args.end(), {"--timeout", "60", attacker("hang")});
  const std::string runs = testing::TempDir() + "judge-killed-" + std::to_string(getpid());
  mkdir(runs.c_str(), 0711);  // a run's own user must reach it
  setenv("TMPDIR", runs.c_str(), 1);
  {
    ChildProcess child(args);
    for (int waited = 0; processesOf(attacker("hang")) == 0 && waited < 3000; ++waited)
      std::this_thread::sleep_for(milliseconds(10));
    ASSERT_GT(processesOf(attacker("hang")), 0);
  }  // kills the judge
  unsetenv("TMPDIR");
  int left = 1;
  for (int waited = 0; (left = processesOf(attacker("hang"))) > 0 && waited < 3000; ++waited)
    std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(left, 0);
  std::set<std::string> remaining;
  for (int waited = 0; (remaining = folderEntries(runs)).size() > 2 && waited < 3000; ++waited)
    std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(remaining, (std::set<std::string>{".", ".."})) << "folders of the runs stayed";
  rmdir(runs.c_str());
}

INSTANTIATE_TEST_SUITE_P(Modes, Outliving, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Sandboxed" : "LimitsOnly");
});

}  // namespace

int main(int argc, char** argv) {
  // The judge starts its runners as this very binary.
  if (argc > 1 && std::strcmp(argv[1], kRunnerFlag) == 0) return runnerMain(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
