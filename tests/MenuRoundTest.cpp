// What the menu tells a listener of each round: its outcome, the bytes it
// read and wrote, its element and the queue before and after; and that
// listening changes nothing of what the menu reads and writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MenuRound.h"
#include "TestQueueMenu.h"

namespace {

const std::string kSessions = TESTQUEUE_SESSIONS;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every notice, in order: a choice taken is marked "taken".
struct Heard : RoundListener {
  std::vector<MenuRound> ended;
  std::vector<MenuRound> taken;
  std::vector<std::string> order;
  void choiceTaken(const MenuRound& round) override {
    taken.push_back(round);
    order.push_back("taken");
  }
  void roundEnded(const MenuRound& round) override {
    ended.push_back(round);
    order.push_back(roundOutcomeName(round.outcome));
  }
};

struct Listened {
  Heard heard;
  std::string output;
  std::size_t inputLeft;  // bytes the menu left unread in its input
  int status;
};

Listened listen(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  Listened run;
  run.status = runTestMenu(in, out, &run.heard);
  run.output = out.str();
  run.inputLeft = static_cast<std::size_t>(in.rdbuf()->in_avail());
  return run;
}

std::string slice(const std::string& text, ByteSpan span) {
  return text.substr(span.begin, span.end - span.begin);
}

// One round after a lead-in, and what follows it.
struct RoundCase {
  const char* name;
  const char* lead;   // input before the round
  const char* round;  // the round's own input: what follows goes to the next
  RoundOutcome outcome;
  std::int32_t choice;
  bool answer;
  TSoura element;
  const char* unread;  // the failed read's text, or ""
  ReadFailure failure;
  const char* written;  // the round's output after its prompt
  const char* rest = "\n9\n";
};

// A case is named by its name in a failure, not by its bytes.
void PrintTo(const RoundCase& c, std::ostream* out) { *out << c.name; }

const std::string kFull = "3\n1\n3\n2\n3\n3\n3\n4\n";
const std::string kOne = "3\n5\n";

class OneRound : public testing::TestWithParam<RoundCase> {};

TEST_P(OneRound, IsToldWithItsBytesElementAndQueue) {
  const RoundCase& c = GetParam();
  const std::string lead = c.lead;
  const std::string input = lead + c.round + c.rest;
  const Listened run = listen(input);
  const std::size_t index = listen(lead).heard.ended.size() - 1;
  ASSERT_GT(run.heard.ended.size(), index);
  const MenuRound& round = run.heard.ended[index];
  EXPECT_EQ(roundOutcomeName(round.outcome), std::string(roundOutcomeName(c.outcome)));
  EXPECT_EQ(round.choice, c.choice);
  EXPECT_EQ(round.answer, c.answer);
  EXPECT_EQ(round.element, c.element);
  // Each lead ends on an element, whose line end the next round reads.
  EXPECT_EQ(slice(input, round.input), (lead.empty() ? "" : "\n") + std::string(c.round));
  EXPECT_EQ(round.failure, c.failure);
  if (c.failure != ReadFailure::kNone) {
    EXPECT_EQ(slice(input, round.unread), c.unread);
  }
  EXPECT_EQ(slice(run.output, round.output), std::string(menu_text::kPrompt) + c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneRound,
    testing::Values(
        RoundCase{"Create", "", "0\n", RoundOutcome::kCreated, 0, false, 0, "", ReadFailure::kNone,
                  "... klhsh DhmiourgiaOura\n"},
        RoundCase{"EmptyYes", "", "1\n", RoundOutcome::kAnsweredEmpty, 1, true, 0, "",
                  ReadFailure::kNone, "... kenh\n"},
        RoundCase{"EmptyNo", kOne.c_str(), "1\n", RoundOutcome::kAnsweredEmpty, 1, false, 0, "",
                  ReadFailure::kNone, "....Mh kenh\n"},
        RoundCase{"FullYes", kFull.c_str(), "2\n", RoundOutcome::kAnsweredFull, 2, true, 0, "",
                  ReadFailure::kNone, "... gemath\n"},
        RoundCase{"Insert", "", "3\n-7", RoundOutcome::kInserted, 3, false, -7, "",
                  ReadFailure::kNone, "Read input:-7... eishx9ei to-7\n"},
        RoundCase{"InsertOnOneLine", "", "  3 +8", RoundOutcome::kInserted, 3, false, 8, "",
                  ReadFailure::kNone, "Read input:8... eishx9ei to8\n"},
        RoundCase{"RefusedFull", kFull.c_str(), "3\n5", RoundOutcome::kRefusedFull, 3, false, 5, "",
                  ReadFailure::kNone, "Read input:5... oura gemath, den eishx9ei to5\n"},
        // The character that stops an element's read stays for the next round.
        RoundCase{"ElementALetter", "", "3\n", RoundOutcome::kElementNotANumber, 3, false, 0, "",
                  ReadFailure::kNotANumber, "Read input:no input is read\n", "x\n9\n"},
        RoundCase{"ElementOutOfRange", "", "3\n 99999999999", RoundOutcome::kElementNotANumber, 3,
                  false, 0, "99999999999", ReadFailure::kOutOfRange,
                  "Read input:no input is read\n"},
        RoundCase{"Remove", kOne.c_str(), "4\n", RoundOutcome::kRemoved, 4, false, 5, "",
                  ReadFailure::kNone, "5\n"},
        // The element told is the one removed, the oldest: not the last in.
        RoundCase{"RemoveFromFull", kFull.c_str(), "4\n", RoundOutcome::kRemoved, 4, false, 1, "",
                  ReadFailure::kNone, "1\n"},
        RoundCase{"RemoveFromEmpty", "", "4\n", RoundOutcome::kNothingToRemove, 4, false, 0, "",
                  ReadFailure::kNone, "... oura kenh\n"},
        RoundCase{"PrintQueue", kOne.c_str(), "5\n", RoundOutcome::kPrintedInOrder, 5, false, 0, "",
                  ReadFailure::kNone, "5-\n"},
        RoundCase{"PrintArray", kOne.c_str(), "6\n", RoundOutcome::kPrintedArray, 6, false, 0, "",
                  ReadFailure::kNone, "5-0-0-0-0-\n"},
        // Answered as the empty test; the letter is the character the menu drops.
        RoundCase{"ChoiceALetter", "", "x", RoundOutcome::kChoiceNotANumber, 1, true, 0, "",
                  ReadFailure::kNotANumber, "not integer input i=0\n... kenh\n"},
        RoundCase{"ChoiceASignAlone", kOne.c_str(), "-\n", RoundOutcome::kChoiceNotANumber, 1,
                  false, 0, "-", ReadFailure::kNotANumber, "not integer input i=3\n....Mh kenh\n",
                  "9\n"},
        RoundCase{"ChoiceOutOfRange", "", "-2147483649\n", RoundOutcome::kChoiceNotANumber, 1, true,
                  0, "-2147483649", ReadFailure::kOutOfRange, "not integer input i=0\n... kenh\n",
                  "9\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuRound, AFailedReadOfALetterHoldsTheLetterUnread) {
  // The round of "x" reads nothing: its text starts at the x, where it stopped.
  const std::string input = "3\nx\n9\n";
  const Listened run = listen(input);
  ASSERT_EQ(run.heard.ended.size(), 3U);
  const MenuRound& element = run.heard.ended[0];
  EXPECT_EQ(element.unread.begin, 2U);
  EXPECT_EQ(element.unread.end, 2U);
  EXPECT_EQ(run.heard.ended[1].outcome, RoundOutcome::kChoiceNotANumber);
  EXPECT_EQ(slice(input, run.heard.ended[1].input), "x");  // no line end: x is discarded
}

TEST(MenuRound, RoundsTileTheInputAndTheOutput) {
  for (const auto& entry : std::filesystem::directory_iterator(kSessions)) {
    if (entry.path().extension() != ".in") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string input = readFile(entry.path());
    const Listened run = listen(input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, readFile(std::filesystem::path(entry.path()).replace_extension(".out")));
    ASSERT_FALSE(run.heard.ended.empty());
    std::size_t read = 0;
    std::size_t written = 0;
    TOura queue{};
    for (const MenuRound& round : run.heard.ended) {
      EXPECT_EQ(round.input.begin, read);
      EXPECT_EQ(round.output.begin, written);
      EXPECT_LE(round.input.begin, round.input.end);
      EXPECT_EQ(round.before.rear, queue.rear);
      EXPECT_EQ(round.before.front, queue.front);
      read = round.input.end;
      written = round.output.end;
      queue = round.after;
    }
    const RoundOutcome last = run.heard.ended.back().outcome;
    EXPECT_TRUE(last == RoundOutcome::kEndingChoice || last == RoundOutcome::kInputEnded);
    EXPECT_EQ(read + run.inputLeft, input.size());
    EXPECT_EQ(written, run.output.size());
  }
}

TEST(MenuRound, TheWrapAroundSessionMovesTheMarkersRoundByRound) {
  const Listened run = listen(readFile(kSessions + "/wrap_around.in"));
  std::vector<std::string> moves;
  for (const MenuRound& round : run.heard.ended)
    if (round.before.front != round.after.front || round.before.rear != round.after.rear)
      moves.push_back(std::string(roundOutcomeName(round.outcome)) + " " +
                      std::to_string(round.after.front) + "," + std::to_string(round.after.rear));
  // Fill to four, take two, add two: rear goes 4 -> 0 -> 1. Then create again.
  EXPECT_EQ(moves,
            (std::vector<std::string>{"inserted 0,1", "inserted 0,2", "inserted 0,3",
                                      "inserted 0,4", "removed 1,4", "removed 2,4", "inserted 2,0",
                                      "inserted 2,1", "created 0,0", "inserted 0,1"}));
}

TEST(MenuRound, AChoiceIsTakenBeforeItsRoundRuns) {
  const Listened run = listen("3\n5\n9\n");
  EXPECT_EQ(run.heard.order,
            (std::vector<std::string>{"taken", "inserted", "taken", "endingChoice"}));
  ASSERT_EQ(run.heard.taken.size(), 2U);
  EXPECT_EQ(run.heard.taken[0].choice, 3);
  EXPECT_EQ(run.heard.taken[0].input.end, 2U);  // after "3\n": the element's read begins
}

TEST(MenuRound, TheSessionEndsWithItsLastRound) {
  struct Ending {
    const char* input;
    RoundOutcome outcome;
    std::int32_t choice;
    std::size_t left;  // what stays unread
  };
  for (const Ending& e : {Ending{"", RoundOutcome::kInputEnded, 0, 0},
                          Ending{"0\n \n", RoundOutcome::kInputEnded, 0, 0},
                          Ending{"-1\nrest", RoundOutcome::kEndingChoice, -1, 4},
                          Ending{"33", RoundOutcome::kEndingChoice, 33, 0}}) {
    SCOPED_TRACE(e.input);
    const Listened run = listen(e.input);
    ASSERT_FALSE(run.heard.ended.empty());
    EXPECT_EQ(run.heard.ended.back().outcome, e.outcome);
    EXPECT_EQ(run.heard.ended.back().choice, e.choice);
    EXPECT_EQ(run.inputLeft, e.left);
  }
}

// A buffer that takes nothing.
struct Refusing : std::streambuf {
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(MenuRound, AListenerKeepsAFailedWriteTheMenuSays) {
  std::istringstream in("0\n");
  Refusing refusing;
  std::ostream out(&refusing);
  Heard heard;
  EXPECT_EQ(runTestMenu(in, out, &heard), 1);
  ASSERT_FALSE(heard.ended.empty());
  EXPECT_EQ(heard.ended.front().output.end, 0U);  // nothing got through
}

}  // namespace
