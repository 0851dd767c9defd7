// The built program where Windows differs from POSIX: with no SIGPIPE, a
// reader that goes away is a failed write, reported like any other.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "ChildProcess.h"
#include "ProgramRun.h"

namespace {

using namespace std::chrono_literals;

TEST(ClosedPipe, ReaderGoingAwayEndsWithStatusOneAndOneLine) {
  ChildProcess child({kProgram});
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
