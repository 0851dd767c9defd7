// The built program as its users run it on POSIX systems: non-blocking
// pipes, a terminal, its streams redirected, closed or failing. All of them
// need what only POSIX has: pseudo-terminals, /bin/sh, SIGPIPE; two need
// /dev/full, which Linux has and macOS lacks.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "ProgramRun.h"

namespace {

using namespace std::chrono_literals;

// CPU seconds that this process's reaped children have used.
double childrenCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(NonBlockingPipes, OutputLargerThanThePipeArrivesWhole) {
  const double cpuBefore = childrenCpuSeconds();
  ChildProcess child({kProgram}, ChildProcess::Console::NonBlockingPipes);
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "6\n";
  ASSERT_TRUE(child.send(input));
  child.closeInput();
  ::usleep(200000);  // let the output pipe fill, so that writes find it full
  const auto status = child.awaitExit(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(exitCode(*status), 0);
  EXPECT_EQ(child.output(), repeated(kPrompt + "0-0-0-0-0-\n", 20000 * 23) + kPrompt);
  EXPECT_EQ(child.errors(), "");
  // It waited for the full pipe rather than spin on EAGAIN through the pause.
  EXPECT_LT(childrenCpuSeconds() - cpuBefore, 0.1);
}

// At a terminal the output holds the echo of what is typed, with \r\n for
// each line end.
struct TerminalCase {
  const char* name;
  // Typed one at a time, each with the answer that ends at the program's
  // next wait (empty for the last line when it ends the session).
  std::vector<std::pair<std::string, std::string>> lines;
  bool endWithCtrlD;
  std::string output;
};

std::ostream& operator<<(std::ostream& os, const TerminalCase& c) { return os << c.name; }

const std::string kCreated = "... klhsh DhmiourgiaOura\r\n" + kPrompt;

class TerminalSession : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalSession, EndsWithTheShellPromptOnALineOfItsOwn) {
  const TerminalCase& c = GetParam();
  ChildProcess child({kProgram}, ChildProcess::Console::Terminal);
  ASSERT_TRUE(child.awaitOutputEndingWith(kPrompt, 5s)) << child.output();
  for (const auto& [line, answer] : c.lines) {
    ASSERT_TRUE(child.send(line + "\n"));
    if (!answer.empty()) {
      ASSERT_TRUE(child.awaitOutputEndingWith(line + "\r\n" + answer, 5s)) << child.output();
    }
  }
  if (c.endWithCtrlD) child.closeInput();  // Ctrl-D: the terminal would deliver more if asked
  const auto status = child.awaitExit(5s);
  ASSERT_TRUE(status) << "still waiting: " << child.output();
  EXPECT_EQ(exitCode(*status), 0);
  EXPECT_EQ(child.output(), c.output);
  EXPECT_EQ(child.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    CtrlD, TerminalSession,
    testing::Values(TerminalCase{"AtThePrompt",
                                 {{"0", kCreated}},
                                 true,
                                 kPrompt + "0\r\n... klhsh DhmiourgiaOura\r\n" + kPrompt + "\r\n"},
                    TerminalCase{"AtReadInput",
                                 {{"0", kCreated}, {"3", "Read input:"}},
                                 true,
                                 kPrompt + "0\r\n... klhsh DhmiourgiaOura\r\n" + kPrompt +
                                     "3\r\nRead input:no input is read\r\n" + kPrompt + "\r\n"},
                    // The typed line end already put the cursor on a new line.
                    TerminalCase{
                        "NotNeededWhenAChoiceEnds",
                        {{"0", kCreated}, {"9", ""}},
                        false,
                        kPrompt + "0\r\n... klhsh DhmiourgiaOura\r\n" + kPrompt + "9\r\n"}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

// The last line end at the end of input is for a terminal that shows the
// output: which the input is plays no part. Input that fails is no end of
// input, and gets none.
struct LastLineEndCase {
  const char* name;
  const char* command;  // "$0" the program, "$1" a file for its output
  bool outputInFile;
  std::string output;
  int status = 0;
};

std::ostream& operator<<(std::ostream& os, const LastLineEndCase& c) { return os << c.name; }

class LastLineEnd : public testing::TestWithParam<LastLineEndCase> {};

TEST_P(LastLineEnd, GoesToATerminalOnly) {
  const LastLineEndCase& c = GetParam();
  // A folder of this test's own: another checkout's tests may run this one
  // at the same time.
  std::string folder = testing::TempDir() + "testqueue-last-line-end.XXXXXX";
  ASSERT_NE(::mkdtemp(folder.data()), nullptr) << std::strerror(errno);
  const std::string file = folder + "/out";
  ChildProcess child({"/bin/sh", "-c", c.command, kProgram, file}, ChildProcess::Console::Terminal);
  if (c.outputInFile) {
    ASSERT_TRUE(child.send("0\n"));
    ::usleep(100000);  // typed, then Ctrl-D a moment later
  }
  child.closeInput();
  const auto status = child.awaitExit(5s);
  ASSERT_TRUE(status);
  EXPECT_EQ(exitCode(*status), c.status);
  EXPECT_EQ(c.outputInFile ? readFile(file) : child.output(), c.output);
  std::remove(file.c_str());
  ::rmdir(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LastLineEnd,
    testing::Values(LastLineEndCase{"TerminalInputFileOutput", "exec \"$0\" >\"$1\"", true,
                                    kPrompt + "... klhsh DhmiourgiaOura\n" + kPrompt},
                    LastLineEndCase{"PipedInputTerminalOutput", "printf '0\\n' | \"$0\"", false,
                                    kPrompt + "... klhsh DhmiourgiaOura\r\n" + kPrompt + "\r\n"},
                    LastLineEndCase{"FailedReadTerminalOutput", "exec \"$0\" <\"${1%/*}\"", false,
                                    kPrompt, 1}),
    [](const testing::TestParamInfo<LastLineEndCase>& info) {
      return std::string(info.param.name);
    });

// The program started by the shell with its streams arranged by the command:
// "$0" is the program, "$1" the folder of session files.
struct Redirection {
  const char* name;
  const char* command;
  int status;
  std::string output;
  int reportedError;  // errno named on standard error, 0 for silence
};

std::ostream& operator<<(std::ostream& os, const Redirection& r) { return os << r.name; }

class Redirected : public testing::TestWithParam<Redirection> {};

TEST_P(Redirected, EndsWithTheRightStatusAndMessages) {
  const Redirection& r = GetParam();
  if (std::strstr(r.command, "/dev/full") != nullptr && ::access("/dev/full", W_OK) != 0)
    GTEST_SKIP() << "no /dev/full here; ClosedOutput and ClosedPipe test failed writes";
  ChildProcess child({"/bin/sh", "-c", r.command, kProgram, kSessions});
  child.closeInput();
  const auto status = child.awaitExit(10s);
  ASSERT_TRUE(status) << "did not end: " << r.command;
  EXPECT_EQ(exitCode(*status), r.status);
  EXPECT_EQ(child.output(), r.output);
  if (r.reportedError == 0) {
    EXPECT_EQ(child.errors(), "");
  } else {
    const std::string& errors = child.errors();
    EXPECT_NE(errors.find(std::strerror(r.reportedError)), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "not one line: " << errors;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Redirected,
    testing::Values(
        Redirection{"EmptyInput", "exec \"$0\" </dev/null", 0, kPrompt, 0},
        // A failed read is not the end of input: it is said, and fails.
        Redirection{"ClosedInput", "exec \"$0\" <&-", 1, kPrompt, EBADF},
        Redirection{"FolderAsInput", "exec \"$0\" <\"$1\"", 1, kPrompt, EISDIR},
        Redirection{"ArgumentsAreIgnored", "exec \"$0\" --help -x 3 <\"$1/end_at_once.in\"", 0,
                    kPrompt, 0},
        Redirection{"OutputToFullDevice", "exec \"$0\" <\"$1/fill_and_drain.in\" >/dev/full", 1, "",
                    ENOSPC},
        Redirection{"ClosedOutput", "exec \"$0\" <\"$1/fill_and_drain.in\" >&-", 1, "", EBADF},
        Redirection{"EndlessInputIntoFullDevice", "yes 1 | \"$0\" >/dev/full", 1, "", ENOSPC}),
    [](const testing::TestParamInfo<Redirection>& info) { return std::string(info.param.name); });

// What these tests capture of a program that loops is bounded: past it the
// output is no longer read, so such a program fails its test (here, dying
// of SIGPIPE) instead of taking the machine's memory.
TEST(CapturedOutput, StopsAtItsBoundForAProgramThatLoops) {
  ChildProcess child({"/bin/sh", "-c", "exec yes"});
  const auto status = child.awaitExit(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(exitCode(*status), -1);
  EXPECT_EQ(child.output().size(), ChildProcess::kMostKept);
}

// The program's own status, not the pipeline's (which is head's): killed by
// SIGPIPE as its reader goes, so it neither writes on nor hangs.
TEST(ReaderGoesAway, TheProgramEndsAtOnceBySigPipe) {
  ChildProcess child(
      {"/bin/sh", "-c", "yes 1 | { \"$0\"; echo \"status $?\" >&2; } | head -c 100", kProgram});
  child.closeInput();
  const auto status = child.awaitExit(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(child.output(), repeated(kPrompt + "... kenh\n", 100));
  EXPECT_EQ(child.errors(), "status " + std::to_string(128 + SIGPIPE) + "\n");
}

}  // namespace
