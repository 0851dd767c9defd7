// testqueue-judge as a teacher runs it: its command line, its exit status,
// what it says of programs that cannot run, and its colours.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ChildProcess.h"
#include "JudgeCommand.h"
#include "running/ProgramRunner.h"

namespace {

using std::chrono::milliseconds;

const std::string kJudge = TESTQUEUE_JUDGE;
const std::string kStudents = TESTQUEUE_STUDENTS_DIR;

int linesIn(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines;
}

// ---- The command line ----

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* says;
};

// A case is named by its name in a failure, not by its bytes.
void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitWithStatus2AndOneLineSayingWhich) {
  const Ran ran = judge(GetParam().args);
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(linesIn(ran.errors), 1) << ran.errors;
  EXPECT_NE(ran.errors.find(GetParam().says), std::string::npos) << ran.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    testing::Values(
        UsageCase{"NoProgram", {}, "no PROGRAM to judge"},
        UsageCase{"UnknownOption", {"--fast", "x"}, "unknown option --fast"},
        UsageCase{"MissingValue", {"x", "--random"}, "--random needs a value"},
        UsageCase{"NoJobs", {"--jobs", "0", "x"}, "--jobs takes a whole number from 1 to 4096"},
        // Checked before they are narrowed to an int, where they would wrap.
        UsageCase{"RandomBeyond32Bits",
                  {"--random", "4294967297", "x"},
                  "--random takes a whole number from 0 to 10000000"},
        UsageCase{"RandomBeyondAnInt",
                  {"--random", "2147483648", "x"},
                  "--random takes a whole number from 0 to 10000000"},
        UsageCase{"JobsBeyondAnInt", {"--jobs", "4294967297", "x"}, "--jobs takes a whole number"},
        UsageCase{"InterpreterWithoutAPath", {"x", "--interpreter"}, "--interpreter needs a value"},
        UsageCase{"SandboxRequiredAndRefused",
                  {"--require-sandbox", "--no-sandbox", "x"},
                  "--require-sandbox and --no-sandbox ask for opposite things"},
        UsageCase{"NegativeTimeout", {"--timeout", "-1", "x"}, "--timeout takes seconds"},
        UsageCase{"UnknownVisibility",
                  {"--visibility", "after_deadline", "x"},
                  "--visibility takes visible, hidden, after_due_date or after_published"},
        UsageCase{"NoSessionsFolder",
                  {"--sessions-dir", "/nonexistent", "x"},
                  "cannot read the sessions folder /nonexistent"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Command, HelpAndVersionExitWith0) {
  const Ran help = judge({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: testqueue-judge [options] PROGRAM..."), std::string::npos);
  const Ran version = judge({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("testqueue-judge ", 0), 0U);
}

TEST(Command, PrintsItsSeedAndExitsWith0WhenEveryProgramPasses) {
  const Ran ran = judge({"--random", "3", "--seed", "42", kStudents + "/student_faithful"});
  EXPECT_EQ(ran.status, 0) << ran.output << ran.errors;
  EXPECT_NE(ran.output.find("4 sessions (seed 42)"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("pass  " + kStudents + "/student_faithful (4 sessions)"),
            std::string::npos)
      << ran.output;
}

// --strict adds the 8 fixed strict sessions and a fifth as many random ones
// as --random asks, 20 at least: with the tour, 1 + 50 + 28 and 1 + 500 + 108.
TEST(Command, StrictSessionsGrowWithTheRandomOnes) {
  for (const auto& [random, sessions] : {std::pair{"50", "79"}, std::pair{"500", "609"}}) {
    const Ran ran = judge({"--strict", "--random", random, "--seed", "1", "--no-shrink",
                           kStudents + "/student_faithful"});
    EXPECT_NE(ran.output.find(std::string(sessions) + " sessions (seed 1, strict)"),
              std::string::npos)
        << ran.output;
  }
}

TEST(Command, WithoutTheSandboxItSaysSoInOneLine) {
  const Ran open = judge({"--no-sandbox", "--random", "1", kStudents + "/student_faithful"});
  EXPECT_EQ(open.status, 0);
  EXPECT_EQ(linesIn(open.errors), 1) << open.errors;
  EXPECT_NE(open.errors.find("warning: running programs without a sandbox"), std::string::npos);
  EXPECT_NE(open.output.find("sandbox: limits only"), std::string::npos);
}

// Workers start their runners at the same time: a descriptor closed twice
// by one can be another's pipe, opened in between, and that run then hangs
// or loses its output. strace shows a second close as one that fails.
class Descriptors : public testing::TestWithParam<bool> {};

TEST_P(Descriptors, TheJudgeAndItsRunnersCloseOnlyWhatTheyHold) {
  const bool sandboxed = GetParam();
  ChildProcess probe({"/usr/bin/strace", "-qq", "-o", "/dev/null", "/bin/true"});
  probe.closeInput();
  const auto traced = probe.awaitExit(milliseconds(10000));
  if (!traced || exitCode(*traced) != 0) GTEST_SKIP() << "strace cannot trace here";
  std::string warning;
  if (sandboxed && planSandbox(true, &warning).bwrap.empty())
    GTEST_SKIP() << "bubblewrap cannot run here";
  char trace[] = "/tmp/testqueue-closes.XXXXXX";
  const int traceFd = mkstemp(trace);
  ASSERT_GE(traceFd, 0);
  close(traceFd);
  // LeakSanitizer cannot run under ptrace: a sanitized judge leaves it off.
  // The time limit leaves room for a judge slowed by tracing.
  std::vector<std::string> args = {"/usr/bin/strace",
                                   "-f",
                                   "-qq",
                                   "-Y",
                                   "-E",
                                   "ASAN_OPTIONS=detect_leaks=0",
                                   "-e",
                                   "signal=none",
                                   "-e",
                                   "trace=close",
                                   "-e",
                                   "status=failed",
                                   "-o",
                                   trace,
                                   kJudge,
                                   "--jobs",
                                   "4",
                                   "--random",
                                   "1",
                                   "--no-shrink",
                                   "--timeout",
                                   "30"};
  if (!sandboxed) args.push_back("--no-sandbox");
  for (int copy = 0; copy < 4; ++copy) args.push_back(kStudents + "/student_faithful");
  ChildProcess child(args);
  child.closeInput();
  const auto status = child.awaitExit(milliseconds(120000));
  const std::string failed = readAll(trace);
  unlink(trace);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(exitCode(*status), 0) << child.output() << child.errors();
  // Only the judge's own processes: bubblewrap and the program are not its code.
  std::istringstream lines(failed);
  for (std::string line; std::getline(lines, line);) {
    const bool ours = line.find("<testqueue-judge>") != std::string::npos ||
                      line.find("<.runner>") != std::string::npos;
    EXPECT_FALSE(ours && line.find("EBADF") != std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Descriptors, testing::Bool(),
                         [](const auto& info) { return info.param ? "Sandboxed" : "LimitsOnly"; });

// ---- Programs that cannot run at all ----

struct UnstartableCase {
  const char* name;
  const char* bytes;  // the file's first bytes, or null for no file
  std::size_t size;
  mode_t mode;
  const char* says;
};

// A case is named by its name in a failure, not by its bytes.
void PrintTo(const UnstartableCase& c, std::ostream* out) { *out << c.name; }

class Unstartable : public testing::TestWithParam<UnstartableCase> {};

TEST_P(Unstartable, GetAnErrorVerdictThatSaysWhy) {
  const OwnFolder dir;
  const std::string path = dir / (std::string("unstartable_") + GetParam().name);
  if (GetParam().bytes != nullptr) {
    std::ofstream(path, std::ios::binary)
        .write(GetParam().bytes, static_cast<std::streamsize>(GetParam().size));
    chmod(path.c_str(), GetParam().mode);
  }
  const Ran ran = judge({"--random", "1", path, kStudents + "/student_faithful"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.output.find("error  " + path + ": " + GetParam().says), std::string::npos)
      << ran.output;
  // It ran in no session, so none is named.
  const std::size_t line = ran.output.find("error  " + path);
  EXPECT_EQ(ran.output.substr(line, ran.output.find('\n', line) - line).find(", in session"),
            std::string::npos)
      << ran.output;
  EXPECT_NE(ran.output.find("pass  " + kStudents + "/student_faithful"), std::string::npos);
}

// An ELF header for 64-bit ARM: class 2, little-endian, e_machine 183.
const char kArmElf[] =
    "\x7f"
    "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\xb7\0";

INSTANTIATE_TEST_SUITE_P(
    Cases, Unstartable,
    testing::Values(UnstartableCase{"Missing", nullptr, 0, 0, "cannot be found"},
                    UnstartableCase{"NotExecutable", "#!/bin/sh\n", 10, 0644, "is not executable"},
                    UnstartableCase{"WindowsProgram", "MZ\x90\0", 4, 0755, "is a Windows program"},
                    UnstartableCase{"AnotherMachine", kArmElf, sizeof kArmElf - 1, 0755,
                                    "is built for another machine"},
                    UnstartableCase{"NoProgramAtAll", "hello\n", 6, 0755,
                                    "is neither a program for this machine"},
                    // A script may not hand its sessions to a program that
                    // answers for it, TestQueue least of all.
                    UnstartableCase{"HandsOverToTheReference", "#!/usr/bin/TestQueue\n", 21, 0755,
                                    "has a #! line that names /usr/bin/TestQueue, which is not an "
                                    "interpreter"},
                    UnstartableCase{"HandsOverThroughEnv", "#!/usr/bin/env TestQueue\n", 25, 0755,
                                    "has a #! line that names TestQueue, which is not an "
                                    "interpreter"},
                    UnstartableCase{"ShebangWithCrlf", "#!/bin/sh\r\necho\r\n", 17, 0755,
                                    "has a #! line that ends with a carriage return"},
                    UnstartableCase{"ShebangOfNothing", "#!\n", 3, 0755,
                                    "has a #! line that names no interpreter"}),
    [](const auto& info) { return std::string(info.param.name); });

// Known interpreters pass, by path, through env or with a version; one the
// judge does not know passes only when --interpreter names it.
TEST(Interpreters, KnownOnesRunAndAnotherOnlyWhenAllowed) {
  const OwnFolder dir;
  const auto script = [&](const std::string& name, const std::string& text) {
    const std::string path = dir / ("interpreter_" + name);
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), 0755);
    return path;
  };
  const std::string bySh = script("sh", "#!/bin/sh\nexit 3\n");
  const std::string byEnv =
      script("env", "#!/usr/bin/env -S python3 -u\nimport sys\nsys.exit(3)\n");
  const std::string byCat = script("cat", "#!/bin/cat\n");
  const Ran known = judge({"--random", "1", "--no-shrink", bySh, byEnv});
  EXPECT_EQ(known.output.find("error  "), std::string::npos) << known.output;
  const Ran refused = judge({"--random", "1", byCat});
  EXPECT_NE(refused.output.find("error  " + byCat + ": has a #! line that names /bin/cat"),
            std::string::npos)
      << refused.output;
  const Ran allowed = judge({"--random", "1", "--no-shrink", "--interpreter", "/bin/cat", byCat});
  EXPECT_EQ(allowed.output.find("error  "), std::string::npos) << allowed.output;
  EXPECT_NE(allowed.output.find("fail  " + byCat), std::string::npos) << allowed.output;
}

// ---- Reports ----

class SameReports : public testing::TestWithParam<bool> {};

// Marked by behaviour too, where each behaviour's first failing session
// must not depend on which worker ran it first.
TEST_P(SameReports, ForASeedWhateverTheJobs) {
  const OwnFolder dir;
  std::string reports[2];
  const char* jobs[2] = {"1", "6"};
  for (int i = 0; i < 2; ++i) {
    const std::string path = dir / (std::string("jobs_") + jobs[i] + ".json");
    std::vector<std::string> args = {"--random",
                                     "40",
                                     "--seed",
                                     "7",
                                     "--jobs",
                                     jobs[i],
                                     "--json",
                                     path,
                                     kStudents + "/student_faithful",
                                     kStudents + "/student_fault_full_no_modulo",
                                     kStudents + "/student_fault_message_dot"};
    if (GetParam()) args.emplace_back("--score");
    const Ran ran = judge(args);
    EXPECT_EQ(ran.status, 1) << ran.output << ran.errors;
    reports[i] = withoutTimes(readAll(path));
  }
  EXPECT_FALSE(reports[0].empty());
  EXPECT_EQ(reports[0].find("\"behaviours\"") != std::string::npos, GetParam());
  EXPECT_EQ(reports[0], reports[1]);
}
INSTANTIATE_TEST_SUITE_P(Reports, SameReports, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "MarkedByBehaviour" : "FirstFailureOnly";
                         });

TEST(Reports, AFileThatCannotBeWrittenIsRefusedBeforeAnyGrading) {
  const OwnFolder dir;
  const std::string junit = dir / "refused.xml";
  std::remove(junit.c_str());
  const Ran ran = judge({"--random", "1", "--json", "/nonexistent/folder/report.json", "--junit",
                         junit, kStudents + "/student_faithful"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.errors.find("cannot write the --json file /nonexistent/folder/report.json"),
            std::string::npos)
      << ran.errors;
  EXPECT_EQ(ran.output.find("sessions (seed"), std::string::npos) << "it graded first";
  EXPECT_NE(access(junit.c_str(), F_OK), 0) << "the JUnit file was written all the same";
}

// A report that cannot be written whole (here, beyond the file-size limit,
// as on a full disk) leaves the old one as it was, and nothing beside it:
// the judge fails, with status 2, rather than leave half a report.
TEST(Reports, AReportCutShortLeavesTheOldOneWhole) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "needs prlimit (util-linux)";
  // Each report, at a file-size limit it passes: the JSON, and the
  // gradebook (its header fits in 64 bytes, its first row does not).
  for (const auto& [option, file, limit] :
       {std::tuple<const char*, const char*, const char*>{"--json", "report.json", "8192"},
        {"--gradebook", "grades.csv", "64"}}) {
    const OwnFolder dir;
    const std::string old = "the old report, whole\n";
    std::ofstream(dir / file) << old;
    // Limits only: the sandbox would copy the runner into a file of its own.
    ChildProcess child({"/usr/bin/prlimit", std::string("--fsize=") + limit + ":unlimited",
                        TESTQUEUE_JUDGE, "--no-sandbox", "--random", "30", "--score", option,
                        dir / file, kStudents + "/student_fault_full_no_modulo"});
    child.closeInput();
    const auto status = child.awaitExit(std::chrono::milliseconds(60000));
    ASSERT_TRUE(status);
    EXPECT_EQ(exitCode(*status), 2) << option << ": " << child.errors();
    EXPECT_NE(child.errors().find("cannot write " + dir / file + ": File too large"),
              std::string::npos)
        << child.errors();
    std::ifstream kept(dir / file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), old) << option;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "a temporary file was left beside the report";
  }
}

// A compiler that is not there is the teacher's to mend: exit status 2
// before any grading, never a compile-error for every student.
TEST(Command, AMissingCompilerIsRefusedFirst) {
  ChildProcess child({"/usr/bin/env", "CC=no-such-cc", TESTQUEUE_JUDGE, "--random", "1",
                      TESTQUEUE_STUDENT_SOURCE});
  child.closeInput();
  const auto status = child.awaitExit(std::chrono::milliseconds(60000));
  ASSERT_TRUE(status);
  EXPECT_EQ(exitCode(*status), 2);
  EXPECT_NE(child.errors().find("no C compiler: \"no-such-cc\" is not found"), std::string::npos)
      << child.errors();
  EXPECT_EQ(child.output().find("sessions (seed"), std::string::npos) << "it graded first";
}

// What the teacher must mend, each refused with exit status 2 before any
// student is judged: a report's folder that is not there or not a folder,
// and a web page that is not there.
struct SetUpFault {
  const char* name;
  std::vector<std::string> options;  // with DIR for the test's folder
  const char* says;
};

void PrintTo(const SetUpFault& fault, std::ostream* out) { *out << fault.name; }

class SetUpFaults : public testing::TestWithParam<SetUpFault> {};

TEST_P(SetUpFaults, AreRefusedBeforeAnyStudentIsJudged) {
  const OwnFolder dir;
  std::ofstream(dir / "a-file") << "not a folder\n";
  std::vector<std::string> args = {"--random", "1"};
  for (const std::string& option : GetParam().options)
    args.push_back(option.rfind("DIR/", 0) == 0 ? dir / option.substr(4) : option);
  args.push_back(std::string(TESTQUEUE_STUDENTS_DIR) + "/student_faithful");
  const Ran ran = judge(args);
  EXPECT_EQ(ran.status, 2) << ran.output << ran.errors;
  EXPECT_NE(ran.errors.find(GetParam().says), std::string::npos) << ran.errors;
  EXPECT_EQ(ran.output.find("sessions (seed"), std::string::npos) << "it judged first";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetUpFaults,
    testing::Values(
        SetUpFault{"HtmlInAFile", {"--html", "DIR/a-file"}, "cannot write the --html reports"},
        SetUpFault{"HtmlInAMissingFolder", {"--html", "DIR/none/html"}, "cannot write the --html"},
        SetUpFault{"AMissingWebPage",
                   {"--html", "DIR/html", "--web-page", "DIR/no-page.html"},
                   "cannot read the --web-page"},
        SetUpFault{
            "JsonInAMissingFolder", {"--json", "DIR/none/r.json"}, "cannot write the --json"},
        SetUpFault{"GradebookInAFile",
                   {"--gradebook", "DIR/a-file/g.csv"},
                   "cannot write the --gradebook"}),
    [](const testing::TestParamInfo<SetUpFault>& info) { return std::string(info.param.name); });

// A TMPDIR where nothing may run would make every student's build fail to
// start: the teacher's to mend. Its own mount namespace gives the test a
// noexec TMPDIR; without one, the test cannot run, and says so.
TEST(Command, ANoexecTmpdirIsRefusedFirst) {
  const OwnFolder dir;
  std::filesystem::create_directory(dir / "noexec");
  ChildProcess child(
      {"/usr/bin/unshare", "--map-root-user", "--mount", "/bin/sh", "-c",
       "d=$1; shift; mount -t tmpfs -o noexec tmpfs \"$d\" || exit 99; TMPDIR=$d exec \"$@\"", "sh",
       dir / "noexec", TESTQUEUE_JUDGE, "--no-sandbox", "--random", "1", TESTQUEUE_STUDENT_SOURCE});
  child.closeInput();
  const auto status = child.awaitExit(std::chrono::milliseconds(60000));
  ASSERT_TRUE(status);
  if (exitCode(*status) == 99 || child.errors().find("unshare") != std::string::npos)
    GTEST_SKIP() << "no mount namespace of the test's own here: " << child.errors();
  EXPECT_EQ(exitCode(*status), 2) << child.output() << child.errors();
  EXPECT_NE(child.errors().find("where no program may run (noexec)"), std::string::npos)
      << child.errors();
  EXPECT_EQ(child.output().find("sessions (seed"), std::string::npos) << "it graded first";
}

// Debian 11's bubblewrap (0.4.1) has no --clearenv, --size or --perms:
// the judge starts it with no environment, leaves /tmp's size to the
// run's memory (and says so), and starts both its runner and a program
// from descriptors. A stand-in that refuses those options, bound over
// bwrap in a mount namespace of the test's own, shows it.
TEST(Command, AnOlderBubblewrapIsWorkedRound) {
  if (geteuid() != 0) GTEST_SKIP() << "binding a stand-in over /usr/bin/bwrap takes root";
  if (access("/usr/bin/bwrap", X_OK) != 0) GTEST_SKIP() << "bubblewrap is not installed here";
  const OwnFolder dir;
  const std::string real = dir / "real-bwrap";
  std::ofstream(real).close();
  std::ofstream(dir / "bwrap")
      << "#!/bin/sh\n"
         "for a; do case $a in --clearenv|--size|--perms) echo \"bwrap: Unknown option $a\" >&2;"
         " exit 1;; esac; done\n"
         "[ \"$1\" = --help ] && { "
      << real
      << " --help | /bin/grep -v -e --clearenv -e --size "
         "-e --perms; exit 0; }\nexec "
      << real << " \"$@\"\n";
  chmod((dir / "bwrap").c_str(), 0755);
  ChildProcess child({"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
                      "mount --bind /usr/bin/bwrap \"$1\" && mount --bind \"$2\" /usr/bin/bwrap || "
                      "exit 99; shift 2; exec \"$@\"",
                      "sh", real, dir / "bwrap", TESTQUEUE_JUDGE, "--random", "20", "--seed", "7",
                      kStudents + "/student_faithful", kStudents + "/faithful_script.sh",
                      TESTQUEUE_STUDENT_SOURCE});
  child.closeInput();
  const auto status = child.awaitExit(std::chrono::milliseconds(120000));
  ASSERT_TRUE(status);
  if (exitCode(*status) == 99) GTEST_SKIP() << "no mount namespace here: " << child.errors();
  if (child.output().find("sandbox: bubblewrap") == std::string::npos)
    GTEST_SKIP() << "bubblewrap cannot make namespaces here: " << child.errors();
  EXPECT_EQ(exitCode(*status), 0) << child.output() << child.errors();
  EXPECT_NE(child.output().find("the sandbox's /tmp not capped in all (this bubblewrap has no "
                                "--size)"),
            std::string::npos)
      << child.output();
  EXPECT_NE(child.output().find("3 programs, 3 pass"), std::string::npos) << child.output();
}

// The build folders under a TMPDIR of the test's own.
std::vector<std::string> buildFoldersIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind("testqueue-judge-builds.", 0) == 0)
      found.push_back(entry.path().filename().string());
  return found;
}

// A judge ended by SIGINT, SIGTERM or SIGHUP while it compiles removes its
// build folder, with the students' programs in it, before it ends.
TEST(Leftovers, ASignalWhileCompilingLeavesNoBuildFolder) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const OwnFolder dir;
    // A compiler that takes its time, so that the signal comes mid-build.
    ChildProcess child({"/usr/bin/env", "TMPDIR=" + dir.path(), "CC=sh -c 'sleep 60' cc",
                        TESTQUEUE_JUDGE, "--random", "1", TESTQUEUE_STUDENT_SOURCE});
    child.closeInput();
    for (int i = 0; i < 600 && buildFoldersIn(dir.path()).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(buildFoldersIn(dir.path()).empty()) << "no build began";
    kill(static_cast<pid_t>(child.process()), signal);
    const auto status = child.awaitExit(std::chrono::milliseconds(30000));
    ASSERT_TRUE(status) << "the judge did not end at signal " << signal;
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << child.errors();
    EXPECT_TRUE(buildFoldersIn(dir.path()).empty()) << "signal " << signal;
  }
}

// The next judge removes the build folders that a killed judge left (one
// no judge holds, a minute old), and no other: not one a judge holds, not
// one just made, not a link, and nothing a link leads to.
TEST(Leftovers, ALaterJudgeRemovesTheFoldersAKilledOneLeft) {
  const OwnFolder dir;
  const auto make = [&](const std::string& name, bool old) {
    std::filesystem::create_directories(dir / name);
    std::ofstream(dir / (name + "/student")) << "a student's program\n";
    if (old) {
      const timespec times[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
      utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
    }
  };
  make("testqueue-judge-builds.killed", true);
  make("testqueue-judge-builds.running", true);
  make("testqueue-judge-builds.new", false);
  make("elsewhere", true);
  std::filesystem::create_directory_symlink("elsewhere", dir / "testqueue-judge-builds.link");
  const int held = open((dir / "testqueue-judge-builds.running").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ChildProcess child({"/usr/bin/env", "TMPDIR=" + dir.path(), TESTQUEUE_JUDGE, "--random", "1",
                      TESTQUEUE_STUDENT_SOURCE});
  child.closeInput();
  const auto status = child.awaitExit(std::chrono::milliseconds(60000));
  close(held);
  ASSERT_TRUE(status);
  EXPECT_EQ(exitCode(*status), 0) << child.errors();
  std::vector<std::string> left = buildFoldersIn(dir.path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{"testqueue-judge-builds.link", "testqueue-judge-builds.new",
                                      "testqueue-judge-builds.running"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "elsewhere/student"));
}

// Runs' users that bubblewrap cannot map are refused before any grading,
// rather than fail every run.
TEST(Command, RunUsersBeyondWhatTheSandboxMapsAreRefusedFirst) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: only root's runs take users of their own";
  const Ran sandboxed = judge({"--random", "1", kStudents + "/student_faithful"});
  if (sandboxed.output.find("sandbox: bubblewrap") == std::string::npos)
    GTEST_SKIP() << "bubblewrap cannot run here";
  const Ran ran = judge({"--run-user", "2147483647", "--jobs", "2", "--random", "1",
                         kStudents + "/student_faithful"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.errors.find("runs' users must be below 2147483648"), std::string::npos)
      << ran.errors;
  EXPECT_EQ(ran.output.find("sessions (seed"), std::string::npos) << "it graded first";
  const Ran below = judge({"--run-user", "2147483646", "--jobs", "2", "--random", "1",
                           kStudents + "/student_faithful"});
  EXPECT_EQ(below.status, 0) << below.errors;
}

// Whether user may run the judge and program: a build in a folder of
// root's alone (such as /root) is out of another user's reach.
bool reaches(uid_t user, const std::string& program) {
  const pid_t probe = fork();
  if (probe == 0) {
    const bool can = setgid(user) == 0 && setuid(user) == 0 && access(kJudge.c_str(), X_OK) == 0 &&
                     access(program.c_str(), R_OK | X_OK) == 0;
    _exit(can ? 0 : 1);
  }
  int reached = 0;
  waitpid(probe, &reached, 0);
  return WIFEXITED(reached) && WEXITSTATUS(reached) == 0;
}

// No program of the judge's own user can trace the judge or read its memory
// or environment: the judge is not dumpable, so its /proc files are root's.
TEST(Command, NoProgramOfItsUserCanReadTheJudge) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: to run the judge as another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv";
  const uid_t kUser = userOfThisTest(1);
  const OwnFolder dir;
  const std::string sleeper = dir / "sleeper.sh";
  std::ofstream(sleeper) << "#!/bin/sh\nsleep 5\n";
  chmod(sleeper.c_str(), 0755);
  if (!reaches(kUser, sleeper))
    GTEST_SKIP() << "another user cannot reach the build here (a folder of root's alone?)";
  const std::string user = std::to_string(kUser);
  ChildProcess child({"/usr/bin/setpriv", "--reuid", user, "--regid", user, "--clear-groups",
                      kJudge, "--no-sandbox", "--random", "1", "--no-shrink", sleeper});
  child.closeInput();
  // setpriv execs the judge in the same process: wait until it is the judge.
  const std::string exe = "/proc/" + std::to_string(child.process()) + "/cmdline";
  std::string cmdline;
  for (int i = 0; i < 500 && cmdline.find("--no-sandbox") == std::string::npos; ++i) {
    std::this_thread::sleep_for(milliseconds(10));
    std::ifstream file(exe);
    cmdline.assign(std::istreambuf_iterator<char>(file), {});
  }
  ASSERT_NE(cmdline.find("--no-sandbox"), std::string::npos) << "the judge did not start";
  // It makes itself undumpable first thing, so within a moment of its start.
  const std::string environ = "/proc/" + std::to_string(child.process()) + "/environ";
  struct stat info {};
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(stat(environ.c_str(), &info), 0);
    if (info.st_uid == 0) break;
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(info.st_uid, 0U) << "the judge's /proc is its user's: it can be traced and read";
  kill(static_cast<pid_t>(child.process()), SIGKILL);
}

// A user that runs many processes already: its runs may still start theirs.
// (Root's tests make one: 300 processes of an unused user, then the judge as
// that user on a correct script that forks for od and python3.)
TEST(Command, AUserWithManyProcessesStillLetsItsRunsFork) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: to make a user with many processes";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv";
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 here";
  const uid_t kUser = userOfThisTest(0);
  if (!reaches(kUser, kStudents + "/faithful_script.sh"))
    GTEST_SKIP() << "another user cannot reach the build here (a folder of root's alone?)";
  std::vector<pid_t> held;
  for (int i = 0; i < 300; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (setgid(kUser) == 0 && setuid(kUser) == 0) pause();
      _exit(0);
    }
    held.push_back(pid);
  }
  const std::string user = std::to_string(kUser);
  ChildProcess child({"/usr/bin/setpriv", "--reuid", user, "--regid", user, "--clear-groups",
                      kJudge, "--no-sandbox", "--random", "3", "--no-shrink",
                      kStudents + "/faithful_script.sh"});
  child.closeInput();
  const auto status = child.awaitExit(milliseconds(60000));
  for (const pid_t pid : held) kill(pid, SIGKILL);
  for (const pid_t pid : held) waitpid(pid, nullptr, 0);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(exitCode(*status), 0) << child.output() << child.errors();
  EXPECT_NE(child.output().find("pass  " + kStudents + "/faithful_script.sh"), std::string::npos)
      << child.output();
}

// The second line says what every run is held to, and what does not hold.
TEST(Command, SaysAtTheStartWhichLimitsHold) {
  const Ran ran = judge({"--random", "1", "--timeout", "3", kStudents + "/student_faithful"});
  const std::size_t line = ran.output.find('\n') + 1;
  const std::string second = ran.output.substr(line, ran.output.find('\n', line) - line);
  EXPECT_EQ(second.rfind("limits: 3000 ms of CPU time a run (30000 ms of wall-clock time), "
                         "1024 MiB of memory, 16 MiB a file, ",
                         0),
            0U)
      << second;
  // Whether a cgroup holds each run as a whole, or why not.
  const bool whole = planCgroups().usable();
  EXPECT_NE(second.find(whole ? "count for each run as a whole (a cgroup)" : "; no cgroup ("),
            std::string::npos)
      << second;
  // As root, each worker's runs have a user of their own, unless the
  // sandbox works for root alone.
  const bool sandboxed = ran.output.find("sandbox: bubblewrap") < line;
  std::string warning;
  const bool forAUser = planSandbox(true, &warning).forAUser;
  const char* processes = geteuid() != 0
                              ? "256 processes a run, beyond those your user runs already"
                          : !sandboxed || forAUser ? "256 processes of each worker's own user"
                          : whole                  ? "256 processes a run"
                                  : "processes not limited (the judge runs as root";
  EXPECT_NE(second.find(processes), std::string::npos) << second;
  // As root without the sandbox, each worker's runs have a user of their own.
  const Ran open = judge({"--no-sandbox", "--jobs", "3", "--run-user", "2100000000", "--random",
                          "1", kStudents + "/student_faithful"});
  EXPECT_NE(open.output.find(geteuid() == 0
                                 ? "256 processes of each worker's own user (from 2100000000 on)"
                                 : "256 processes a run, beyond those your user runs already"),
            std::string::npos)
      << open.output;
  EXPECT_NE(open.output.find("pass  "), std::string::npos) << open.output;
}

// What the runs need of the machine, missing, is a set-up error.
TEST(Command, AMissingFolderForTheRunsIsASetUpError) {
  setenv("TMPDIR", "/nonexistent-runs-folder", 1);
  const Ran ran = judge({"--no-sandbox", "--random", "1", kStudents + "/student_faithful"});
  unsetenv("TMPDIR");
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.errors.find("cannot make the runs' folders in /nonexistent-runs-folder"),
            std::string::npos)
      << ran.errors;
}

// ---- The teacher's terminal ----

// A program runs with no controlling terminal: what it writes to /dev/tty
// never reaches the teacher's screen, with the sandbox or without.
TEST(Terminal, AProgramCannotWriteToTheTeachersTerminal) {
  for (const char* mode : {"--no-sandbox", "--random"}) {
    std::vector<std::string> args = {"--random", "1", kStudents + "/attack_tty"};
    if (std::string(mode) == "--no-sandbox") args.insert(args.begin(), mode);
    const Ran ran = judge(args, ChildProcess::Console::Terminal);
    EXPECT_EQ(ran.output.find("FAKE VERDICT"), std::string::npos) << mode << ":\n" << ran.output;
    EXPECT_NE(ran.output.find("fail"), std::string::npos) << ran.output;
  }
}

// ---- Colour ----

TEST(Colour, OnlyAtATerminalAndNeverWithNoColor) {
  const std::vector<std::string> args = {"--random", "1", kStudents + "/student_fault_exit_status"};
  EXPECT_NE(judge(args, ChildProcess::Console::Terminal).output.find("\033["), std::string::npos);
  EXPECT_EQ(judge(args).output.find("\033["), std::string::npos);
  setenv("NO_COLOR", "1", 1);
  const Ran plain = judge(args, ChildProcess::Console::Terminal);
  unsetenv("NO_COLOR");
  EXPECT_EQ(plain.output.find("\033["), std::string::npos);
  EXPECT_NE(plain.output.find("fail  "), std::string::npos) << plain.output;
}

}  // namespace
