// Marks by behaviour: which behaviour each round of a session belongs to,
// the plain layout of a session, weights, and the JSON that shards are
// merged from.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Quoting.h"
#include "reports/Json.h"
#include "reports/Report.h"
#include "sessions/Behaviours.h"

namespace {

std::vector<std::string> roundIds(const std::string& input) {
  const ReferenceRun run = runReference(input);
  std::vector<std::string> ids;
  for (std::size_t round = 0; round < run.steps.size(); ++round)
    ids.push_back(std::string(behaviourId(behaviourOfRound(run, round))) +
                  (unusualLayout(run, input, round) ? "+layout" : ""));
  return ids;
}

struct RoundsCase {
  const char* name;
  const char* input;
  std::vector<std::string> ids;
};

// A case is named by its name in a failure, not by its bytes.
void PrintTo(const RoundsCase& c, std::ostream* out) { *out << c.name; }

class Rounds : public testing::TestWithParam<RoundsCase> {};

TEST_P(Rounds, BelongToTheBehaviourTheyTry) {
  EXPECT_EQ(roundIds(GetParam().input), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, Rounds,
    testing::Values(
        RoundsCase{"EachChoice",
                   "0\n1\n2\n3\n7\n5\n6\n4\n4\n9\n",
                   {"create", "empty-test", "full-test", "insert", "print-queue", "print-array",
                    "remove", "remove-empty", "end"}},
        RoundsCase{"FullAndItsWrap",
                   "0\n3\n1\n3\n2\n3\n3\n3\n4\n3\n5\n4\n3\n6\n-1\n",
                   {"create", "insert", "insert", "insert", "insert", "insert-full", "remove",
                    "wrap-around", "end"}},
        // The element that is no number stays unread, for the next choice.
        RoundsCase{"NoNumbers",
                   "0\nx\n3\ny\n9\n",
                   {"create", "bad-choice", "bad-element", "bad-choice", "end"}},
        // A line with nothing on it, blanks, several numbers a line, CRLF:
        // each round counts for layout as well.
        RoundsCase{"Layout",
                   "0\n\n1\n3 4\n 2\n5\r\n6\n9\n",
                   {"create", "empty-test+layout", "insert+layout", "full-test+layout",
                    "print-queue+layout", "print-array", "end"}},
        // A blank as the very first byte of a round, and of the session.
        RoundsCase{"BlankFirst",
                   " 0\n3 4\n\t1\n9\n",
                   {"create+layout", "insert+layout", "empty-test+layout", "end"}},
        // An insert's line end is the next round's: not a blank line.
        RoundsCase{"AfterAnInsert", "0\n3\n4\n1\n9\n", {"create", "insert", "empty-test", "end"}},
        RoundsCase{"AtOnceTheEnd", "7\n", {"end"}}),
    [](const testing::TestParamInfo<RoundsCase>& info) { return std::string(info.param.name); });

TEST(PlainLayout, KeepsEveryRoundAndItsAnswersOneNumberALine) {
  const std::string input = "0\r\n\r\n3 7\r\n 4\t\n\n1\n9\n";
  const auto plain = plainLayout(runReference(input), input);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->input, "0\n3\n7\n4\n1\n9\n");
  EXPECT_EQ(plain->run.output, runReference(plain->input).output);
  for (const std::string& id : roundIds(plain->input)) EXPECT_NE(id, "layout");
}

TEST(PlainLayout, IsAlreadyThereForAPlainSession) {
  const std::string input = "0\n3\n5\n5\n9\n";
  const auto plain = plainLayout(runReference(input), input);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->input, input);
}

// Signs, letters and numbers beside blanks: whatever it makes of them, a
// plain layout answers as the session did, or there is none.
TEST(PlainLayout, AnswersAsTheSessionDidOrIsNone) {
  for (const std::string input :
       {"0\n3\n- 5\n9\n", "0\n3 x\n4 \n9\n", "0\n3\n+ 7\r\n5\n9\n", "0\n1x 2\n9\n",
        "0 3 8 3 9 5 6 -7\n", "\n\n0\n\t3\n\n\n12\n4\n9 \n"}) {
    const ReferenceRun run = runReference(input);
    const auto plain = plainLayout(run, input);
    if (!plain) continue;
    EXPECT_EQ(runReference(plain->input).output, run.output) << input;
    for (const std::string& id : roundIds(plain->input)) EXPECT_NE(id, "layout") << plain->input;
  }
}

// A weights file in a folder of its own: tests that run at once, or in
// another checkout, never share one.
std::string weightsFile(const std::string& text) {
  std::string folder = testing::TempDir() + "testqueue-weights.XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return "";
  const std::string path = folder + "/weights";
  std::ofstream(path) << text;
  return path;
}

TEST(Weights, AreOneEachUnlessAFileSaysOtherwise) {
  const Weights weights = readWeights(weightsFile("# a comment\nlayout 0\n  end 2.5  \n\n"));
  EXPECT_EQ(weights[static_cast<std::size_t>(Behaviour::kLayout)], 0);
  EXPECT_EQ(weights[static_cast<std::size_t>(Behaviour::kEnd)], 2.5);
  EXPECT_EQ(weights[static_cast<std::size_t>(Behaviour::kCreate)], 1);
}

class BadWeights : public testing::TestWithParam<const char*> {};

TEST_P(BadWeights, AreRefusedNamingTheLine) {
  try {
    readWeights(weightsFile(std::string("create 1\n") + GetParam() + "\n"));
    ADD_FAILURE() << "accepted " << GetParam();
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("weights:2: "), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, BadWeights,
                         testing::Values("crate 1", "create", "create -1", "create two",
                                         "create 1 2", "create 0.125", "create nan"));

TEST(Scores, ShowTwoDecimalsAtMostAndNoTrailingZeros) {
  EXPECT_EQ(formatScore(14), "14");
  EXPECT_EQ(formatScore(17.5), "17.5");
  EXPECT_EQ(formatScore(0.1 + 0.2), "0.3");
  EXPECT_EQ(formatScore(0), "0");
}

TEST(Ids, NameEachBehaviourOnceAndBack) {
  for (std::size_t b = 0; b < kBehaviourCount; ++b) {
    const auto behaviour = static_cast<Behaviour>(b);
    EXPECT_EQ(behaviourNamed(behaviourId(behaviour)), behaviour);
  }
  EXPECT_FALSE(behaviourNamed("full"));
}

TEST(Json, ReadsBackEveryByteThatTheReportsWrite) {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  const JsonValue value = parseJson(
      "{\"a\": [1, -2.5e1, true, false, null], \"b\": " + jsonText(jsonBytes(bytes)) + "}");
  EXPECT_EQ(value["b"].asString(), bytes);
  const std::vector<JsonValue>& items = value["a"].asArray();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[1].asNumber(), -25);
  EXPECT_TRUE(items[2].asBool());
  EXPECT_FALSE(items[3].asBool());
  EXPECT_TRUE(items[4].isNull());
  EXPECT_THROW(value["c"], std::runtime_error);
  EXPECT_THROW(value["a"].asString(), std::runtime_error);
}

TEST(Json, RefusesWhatIsNotJson) {
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "\"cut", "[1] 2", "tru"})
    EXPECT_THROW(parseJson(text), std::runtime_error) << text;
  EXPECT_THROW(parseJson(std::string(100, '[') + std::string(100, ']')), std::runtime_error);
}

}  // namespace
