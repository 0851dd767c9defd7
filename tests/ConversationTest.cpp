// The built program talked to as scripts talk to it, over pipes, on every
// platform: a conversation line by line, input byte by byte, and a reader
// that goes away.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "ProgramRun.h"

namespace {

using namespace std::chrono_literals;

class PipeConversation : public testing::TestWithParam<ChildProcess::Console> {};

TEST_P(PipeConversation, EachPromptArrivesBeforeMoreInputIsSent) {
  ChildProcess child({kProgram}, GetParam());
  ASSERT_TRUE(child.awaitOutputEndingWith(kPrompt, 5s)) << child.output();
  const struct {
    const char* line;
    std::string answer;
  } steps[] = {
      {"0\n", "... klhsh DhmiourgiaOura\n" + kPrompt},
      {"3\n", "Read input:"},
      {"7\n", "7... eishx9ei to7\n" + kPrompt},
      {"5\n", "7-\n" + kPrompt},
      {"x\n", "not integer input i=5\n....Mh kenh\n" + kPrompt},
  };
  std::string transcript = kPrompt;
  for (const auto& step : steps) {
    std::this_thread::sleep_for(
        20ms);  // a pause, as a person's: the program is surely waiting by now
    ASSERT_TRUE(child.send(step.line));
    transcript += step.answer;
    ASSERT_TRUE(child.awaitOutputEndingWith(step.answer, 5s))
        << "after " << step.line << " got: " << child.output();
    EXPECT_EQ(child.output(), transcript);
  }
  ASSERT_TRUE(child.send("9\n"));
  const auto status = child.awaitExit(5s);
  ASSERT_TRUE(status);
  EXPECT_EQ(exitCode(*status), 0);
  EXPECT_EQ(child.output(), transcript);
  EXPECT_EQ(child.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Pipes, PipeConversation, testing::ValuesIn(ChildProcess::pipeKinds()),
                         [](const testing::TestParamInfo<ChildProcess::Console>& info) {
                           return info.param == ChildProcess::Console::Pipes ? "Blocking"
                                                                             : "NonBlocking";
                         });

TEST(SlowWriter, ByteAtATimeGivesTheSameTranscript) {
  const std::string input = readFile(kSessions + "/wrap_around.in");
  ASSERT_FALSE(input.empty());
  ChildProcess child({kProgram});
  for (const char byte : input) {
    ASSERT_TRUE(child.send(std::string(1, byte)));
    std::this_thread::sleep_for(500us);
  }
  child.closeInput();
  const auto status = child.awaitExit(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(exitCode(*status), 0);
  EXPECT_EQ(child.output(), readFile(kSessions + "/wrap_around.out"));
}

// Only a console's Ctrl-Z ends the input on Windows: in a pipe, a 0x1A
// byte that starts a read is a character like any other.
TEST(PipeConversation, ACtrlZByteInAPipeIsNoEnd) {
  ChildProcess child({kProgram});
  ASSERT_TRUE(child.send("0\n"));
  ASSERT_TRUE(child.awaitOutputEndingWith("... klhsh DhmiourgiaOura\n" + kPrompt, 5s))
      << child.output();
  std::this_thread::sleep_for(20ms);  // so that the byte starts a read of its own
  ASSERT_TRUE(child.send("\x1a\n3 5\n5\n9\n"));
  const auto status = child.awaitExit(5s);
  ASSERT_TRUE(status);
  EXPECT_EQ(exitCode(*status), 0);
  EXPECT_EQ(child.output(), kPrompt + "... klhsh DhmiourgiaOura\n" + kPrompt +
                                "not integer input i=0\n... kenh\n" + kPrompt +
                                "Read input:5... eishx9ei to5\n" + kPrompt + "5-\n" + kPrompt);
}

// A lost transcript must not pass for a finished one. Windows has no
// SIGPIPE; on POSIX the program is started with it ignored, as some parents
// leave it (at its default, the program dies of the signal as Unix tools do).
TEST(ClosedPipe, ReaderGoingAwayEndsWithStatusOneAndOneLine) {
  ChildProcess child({kProgram}, ChildProcess::Console::Pipes, ChildProcess::SigPipe::Ignored);
  ASSERT_TRUE(child.awaitOutputEndingWith(kPrompt, 10s)) << child.output();
  child.closeOutput();
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "6\n";  // far more than a pipe holds
  child.send(input);                               // fails part way once the program has stopped
  child.closeInput();
  const auto status = child.awaitExit(20s);
  ASSERT_TRUE(status) << "did not end";
  EXPECT_EQ(exitCode(*status), 1);
  const std::string& errors = child.errors();
  EXPECT_NE(errors.find(std::strerror(EPIPE)), std::string::npos) << errors;
  EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "not one line: " << errors;
}

}  // namespace
