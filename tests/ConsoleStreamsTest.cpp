// The console stream buffers: when output is handed over, how often, what
// the end of input means, and what a lost output does to reading.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MemoryConsole.h"

namespace {

const std::string kPrompt = "epilogh 0-6:";

// The menu over the console buffers, with input fed in chunks.
class ConsoleMenu : public testing::Test {
 protected:
  int run(std::string_view input, std::vector<std::size_t> chunkSizes) {
    ChunkedInput feed(input, std::move(chunkSizes), &output);
    const int status = runMenuThrough(feed, output);
    waits = feed.transcriptAtEachWait;
    return status;
  }
  CapturedOutput output;
  std::vector<std::string> waits;
};

TEST_F(ConsoleMenu, EveryPromptIsHandedOverBeforeTheProgramWaits) {
  // One line per read, as a person types them.
  const std::string input = "0\n3\n7\n9\n";
  ASSERT_EQ(run(input, {2}), 0);
  const std::string created = kPrompt + "... klhsh DhmiourgiaOura\n" + kPrompt;
  EXPECT_EQ(waits, (std::vector<std::string>{
                       kPrompt,
                       created,
                       created + "Read input:",
                       created + "Read input:7... eishx9ei to7\n" + kPrompt,
                   }));
  EXPECT_EQ(output.text, created + "Read input:7... eishx9ei to7\n" + kPrompt);
}

TEST_F(ConsoleMenu, InputAlreadyWaitingCostsOneWritePerBufferNotPerPrompt) {
  std::string input = "0\n";
  for (int i = 0; i < 2000; ++i) input += "3\n" + std::to_string(i) + "\n4\n6\n";
  ASSERT_EQ(run(input, {}), 0);  // all of it in the first read
  ASSERT_GT(output.text.size(), 2 * kConsoleBufferSize);
  // The first prompt before the first read, full buffers as they fill, and
  // the rest when the input ran out.
  EXPECT_EQ(waits.size(), 2U);
  EXPECT_LE(output.writes, 2 + static_cast<int>(output.text.size() / kConsoleBufferSize));
}

TEST_F(ConsoleMenu, EndOfInputIsNeverAskedTwice) {
  // A terminal's Ctrl-D at "Read input:": the reads after it could still
  // deliver, but the session is over.
  ASSERT_EQ(run("3\nmore 0\n", {2, 0, 8}), 0);
  EXPECT_EQ(waits.size(), 2U);
  EXPECT_EQ(output.text, kPrompt + "Read input:no input is read\n" + kPrompt);
}

TEST(ConsoleInput, AFailedReadEndsTheInputAndIsKept) {
  CapturedOutput output;
  ChunkedInput feed("0\n3\n", {}, &output);
  feed.failAtTheEnd(EIO);
  EXPECT_EQ(runMenuThrough(feed, output), 0);  // the menu meets it as an end
  EXPECT_TRUE(feed.ended());
  EXPECT_EQ(feed.error(), EIO);
  EXPECT_EQ(output.text, kPrompt + "... klhsh DhmiourgiaOura\n" + kPrompt +
                             "Read input:no input is read\n" + kPrompt);
}

TEST(ConsoleInput, TheEndOfInputIsNoError) {
  CapturedOutput output;
  ChunkedInput feed("0\n", {}, &output);
  EXPECT_EQ(runMenuThrough(feed, output), 0);
  EXPECT_TRUE(feed.ended());
  EXPECT_EQ(feed.error(), 0);
}

TEST_F(ConsoleMenu, LostOutputStopsReadingAndFails) {
  output.limitTo(0);
  EXPECT_EQ(run("1\n1\n1\n1\n", {2}), 1);
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(output.error(), ENOSPC);
}

TEST_F(ConsoleMenu, OutputLostMidwayEndsAtWhatIsHeld) {
  output.limitTo(100, EPIPE);
  std::string input;
  for (int i = 0; i < 1000; ++i) input += "2\n";
  EXPECT_EQ(run(input, {200}), 1);
  EXPECT_EQ(output.text.size(), 100U);
  EXPECT_EQ(output.error(), EPIPE);
  EXPECT_EQ(waits.size(), 1U);  // no read once the failure was known
}

TEST(ConsoleChunking, OutputDoesNotDependOnHowInputArrives) {
  std::string input = "0\n3 5\n3\n-12\n\n\r\n3\r\n99999999999\n3\n+7x5\n 4\n6\n1 2 ab\n-\n3\n";
  for (int i = 0; i < 300; ++i) input += "3\n" + std::to_string(i * 7919 - 100000) + "\n5\n4\n";
  input += "2147483647\n";  // ends the session
  const MenuRun expected = runMenuOnStrings(input);
  ASSERT_EQ(expected.status, 0);
  for (const std::vector<std::size_t>& sizes :
       std::vector<std::vector<std::size_t>>{{1}, {2}, {3}, {7, 1, 13}, {4096}}) {
    const MenuRun got = runMenuOnConsole(input, sizes);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.output, expected.output) << "first chunk size " << sizes[0];
  }
}

}  // namespace
