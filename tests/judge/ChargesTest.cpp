// Marks that follow the fault: a table of programs with one typical fault
// each, judged once, each losing only the behaviours its fault is in; what
// never worked scoring nothing; counts that hold; shrunk sessions whose
// elements stay apart; and the program's own standard error in every
// report. Then the pieces: a program's output read round by round, and the
// probes of its queue.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "JudgeCommand.h"
#include "reports/Json.h"
#include "sessions/Behaviours.h"
#include "sessions/Probes.h"
#include "sessions/RoundsRead.h"
#include "sessions/Shrink.h"

namespace {

namespace fs = std::filesystem;

const std::string kStudents = TESTQUEUE_STUDENTS_DIR;

std::string student(const std::string& name) { return kStudents + "/student_" + name; }

void writeExecutable(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), 0755);
}

struct Fault {
  const char* program;  // student_<program>, or a file the fixture writes
  const char* loses;    // the gradebook's failed column
};

// One typical fault each, and what never worked.
const Fault kFaults[] = {
    {"fault_front_wraps_to_one", "wrap-around"},
    {"fault_remove_empty_moves_front", "remove-empty"},
    {"fault_emptied_back_to_zero", "remove"},
    {"fault_full_no_modulo", "full-test insert-full"},
    {"fault_assert_on_empty_remove", "remove-empty"},
    {"fault_array_reversed", "print-array"},
    {"fault_order_no_line_end", "print-queue"},
    {"fault_create_typo_order_reversed", "create print-queue"},
    {"fault_blank_after_prompt", "prompt"},
    {"fault_exit_status", "end"},
    {"fault_debug_to_stderr", "end"},
    {"fault_message_dot", "empty-test"},
    {"faithful", ""},
};
const char* const kNeverWorked[] = {"prints_nothing", "fault_crash_at_once", "fault_loop_forever",
                                    "truncated",      "no_interpreter",      "only_prompts"};

// The class of them all, judged once with every session marked.
class FaultTable : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new OwnFolder();
    std::vector<std::string> args = {
        "--score", "--random",         "60", "--timeout", "0.5", "--program-seconds",
        "5",       "--shrink-seconds", "2",  "--jobs",    "4"};
    for (const Fault& fault : kFaults) args.push_back(student(fault.program));
    const auto made = [](const std::string& name) { return *folder_ / name; };
    writeExecutable(made("prints_nothing"), "#!/bin/sh\ncat >/dev/null\n");
    const std::string binary = readAll(student("faithful"));
    writeExecutable(made("truncated"), binary.substr(0, binary.size() / 3));
    writeExecutable(made("no_interpreter"), "#!/usr/bin/ruby\nputs 'epilogh 0-6:'\n");
    writeExecutable(made("only_prompts"),
                    "#!/bin/sh\nprintf 'epilogh 0-6:'\nwhile read line; do\n"
                    "  case $line in [0-6]) printf 'epilogh 0-6:' ;; *) exit 0 ;; esac\ndone\n");
    for (const char* program : kNeverWorked)
      args.push_back(fs::exists(made(program)) ? made(program) : student(program));
    args.insert(args.end(), {"--json", made("report.json"), "--html", made("html"), "--gradebook",
                             made("gradebook.csv")});
    ran_ = new Ran(judge(args, ChildProcess::Console::Pipes, std::chrono::milliseconds(600000)));
    try {
      const JsonValue report = parseJson(readAll(made("report.json")));
      for (const JsonValue& program : report["programs"].asArray())
        programs_[fs::path(program["name"].asString()).filename().string()] = program;
    } catch (const std::exception& error) {
      unread_ = error.what();
    }
  }
  // Each test fails, rather than being skipped, when the report was not read.
  void SetUp() override {
    ASSERT_TRUE(unread_.empty()) << unread_ << "\n" << ran_->output << ran_->errors;
  }
  static void TearDownTestSuite() {
    delete ran_;
    delete folder_;
  }

  static const JsonValue& program(const std::string& name) {
    const std::string file = fs::exists(*folder_ / name) ? name : "student_" + name;
    return programs_.at(file);
  }
  static std::string failedIds(const std::string& name) {
    std::string ids;
    for (const JsonValue& behaviour : program(name)["behaviours"].asArray())
      if (!behaviour["passed"].asBool())
        ids += (ids.empty() ? "" : " ") + behaviour["id"].asString();
    return ids;
  }

  static OwnFolder* folder_;
  static Ran* ran_;
  static std::map<std::string, JsonValue> programs_;
  static std::string unread_;
};
std::string FaultTable::unread_;
OwnFolder* FaultTable::folder_ = nullptr;
Ran* FaultTable::ran_ = nullptr;
std::map<std::string, JsonValue> FaultTable::programs_;

TEST_F(FaultTable, EachFaultLosesTheBehavioursItIsInAndNoOther) {
  ASSERT_EQ(ran_->status, 1) << ran_->output << ran_->errors;
  for (const Fault& fault : kFaults)
    EXPECT_EQ(failedIds(fault.program), fault.loses) << fault.program;
}

TEST_F(FaultTable, WhatNeverWorkedScoresNothingOrAtMostThePrompt) {
  for (const char* name : kNeverWorked) {
    const double most = std::string(name) == "only_prompts" ? 1 : 0;
    EXPECT_LE(program(name)["score"].asNumber(), most) << name << ": " << failedIds(name);
  }
  // A script whose interpreter is missing never starts: an error.
  EXPECT_EQ(program("no_interpreter")["verdict"].asString(), "error");
}

TEST_F(FaultTable, NoBehaviourFailsInMoreSessionsThanTryIt) {
  for (const auto& [name, report] : programs_)
    for (const JsonValue& behaviour : report["behaviours"].asArray())
      EXPECT_LE(behaviour["failed"].asNumber(), behaviour["sessions"].asNumber())
          << name << " " << behaviour["id"].asString();
  std::istringstream text(ran_->output);
  for (std::string line; std::getline(text, line);) {
    const std::size_t at = line.find(" sessions");
    unsigned failed = 0;
    unsigned sessions = 0;
    if (at == std::string::npos || line.find("fails ") == std::string::npos) continue;
    const std::size_t in = line.rfind(") in ", at);
    if (in == std::string::npos ||
        std::sscanf(line.c_str() + in, ") in %u of %u", &failed, &sessions) != 2)
      continue;
    EXPECT_LE(failed, sessions) << line;
  }
}

TEST_F(FaultTable, AShrunkSessionKeepsItsElementsApart) {
  for (const JsonValue& behaviour : program("fault_front_wraps_to_one")["behaviours"].asArray()) {
    if (behaviour["passed"].asBool()) continue;
    const std::string input = behaviour["counterexample"]["input"].asString();
    const ReferenceRun run = runReference(input);
    std::set<std::string> elements;
    const std::vector<ByteSpan> spans = elementTexts(run, input);
    for (const ByteSpan& span : spans)
      elements.insert(input.substr(span.begin, span.end - span.begin));
    EXPECT_GE(spans.size(), 5u) << input;  // five inserts at least reach slot 4 and wrap
    EXPECT_EQ(elements.size(), spans.size()) << input;
  }
}

TEST_F(FaultTable, TheExplanationStartsAtTheRoundChargedAndSaysHowItWasFound) {
  const JsonValue& wraps = program("fault_front_wraps_to_one")["behaviours"].asArray()[7];
  ASSERT_EQ(wraps["id"].asString(), "wrap-around");
  const std::string explanation = wraps["counterexample"]["explanation"].asString();
  EXPECT_NE(explanation.find("Charged here: after round"), std::string::npos) << explanation;
  EXPECT_NE(explanation.find("front moves to slot 0"), std::string::npos) << explanation;
  // The HTML says so too, beside the round charged.
  const std::string found = wraps["counterexample"]["found"].asString();
  EXPECT_EQ(found.rfind("after round ", 0), 0u) << found;
  const std::string html = readAll(*folder_ / "html/student_fault_front_wraps_to_one.html");
  EXPECT_NE(html.find("How it was found: after round"), std::string::npos) << html;
}

TEST_F(FaultTable, TheHtmlQuotesStandardError) {
  const std::string html = readAll(*folder_ / "html/student_fault_assert_on_empty_remove.html");
  EXPECT_NE(html.find("standard error"), std::string::npos) << html;
  EXPECT_NE(html.find("OuraApomakrynsh: Assertion"), std::string::npos) << html;
}

// Standard error reaches the student at every level of feedback, in the
// HTML and in Gradescope's output.
class StandardError : public testing::TestWithParam<const char*> {};

TEST_P(StandardError, IsQuotedInTheHtmlAndGradescope) {
  OwnFolder folder;
  fs::create_directories(folder / "class/zoe");
  fs::copy_file(student("fault_debug_to_stderr"), folder / "class/zoe/queue");
  const Ran ran =
      judge({"--class", folder / "class", "--score", "--random", "5", "--feedback", GetParam(),
             "--html", folder / "html", "--gradescope", folder / "results.json"});
  EXPECT_EQ(ran.status, 1) << ran.output << ran.errors;
  EXPECT_NE(readAll(folder / "html/zoe.html").find("debug: choice"), std::string::npos);
  EXPECT_NE(readAll(folder / "results.json").find("debug: choice"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Feedback, StandardError, testing::Values("full", "actual", "verdict"));

// ---- The pieces ----

struct Reading {
  const char* name;
  const char* input;
  const char* output;  // the program's
  bool promptRight;
  const char* rightRounds;  // 'y' or 'n' for each round
};

class Rounds : public testing::TestWithParam<Reading> {};

TEST_P(Rounds, AreReadEachOnItsOwn) {
  const Reading& want = GetParam();
  const RoundsRead read = readRounds(runReference(want.input), want.output, false);
  EXPECT_EQ(read.promptRight, want.promptRight);
  std::string right;
  for (const RoundRead& round : read.rounds) right += round.right ? 'y' : 'n';
  EXPECT_EQ(right, want.rightRounds);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Rounds,
    testing::Values(
        Reading{"Faithful", "0\n1\n9\n",
                "epilogh 0-6:... klhsh DhmiourgiaOura\nepilogh 0-6:... kenh\nepilogh 0-6:", true,
                "yyy"},
        // One wrong answer leaves the rounds after it right.
        Reading{"OneWrong", "0\n1\n1\n9\n",
                "epilogh 0-6:... klhsh DimiourgiaOura\nepilogh 0-6:... kenh\nepilogh 0-6:... "
                "kenh\nepilogh 0-6:",
                true, "nyyy"},
        // A round that is missing does not shift the rest.
        Reading{"OneMissing", "0\n1\n2\n9\n",
                "epilogh 0-6:... klhsh DhmiourgiaOura\nepilogh 0-6:... Mh gemath\nepilogh 0-6:",
                true, "ynyy"},
        // A blank after every prompt is the prompt's fault alone.
        Reading{"BlankAfterThePrompt", "0\n1\n9\n",
                "epilogh 0-6: ... klhsh DhmiourgiaOura\nepilogh 0-6: ... kenh\nepilogh 0-6: ",
                false, "yyy"},
        // Bytes too many at a round's end are that round's.
        Reading{"BytesTooMany", "0\n1\n9\n",
                "epilogh 0-6:... klhsh DhmiourgiaOura\n\nepilogh 0-6:... kenh\nepilogh 0-6:", true,
                "nyy"},
        Reading{"Nothing", "0\n1\n9\n", "", false, "nnn"},
        // An unwritten slot matches any integer.
        Reading{"UnwrittenSlots", "6\n9\n", "epilogh 0-6:7-7-7-7-7-\nepilogh 0-6:", true, "yy"}),
    [](const testing::TestParamInfo<Reading>& info) { return std::string(info.param.name); });

struct Answer {
  const char* input;
  std::size_t round;
  const char* answer;
  bool couldBe;
};

class Answers : public testing::TestWithParam<Answer> {};

// An answer some queue gives may come from a queue out of step; one that
// none gives is the round's own fault.
TEST_P(Answers, FitTheRoundWhateverTheQueue) {
  const Answer& want = GetParam();
  EXPECT_EQ(couldAnswer(runReference(want.input), want.round, want.answer), want.couldBe)
      << want.answer;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Answers,
    testing::Values(Answer{"0\n1\n9\n", 1, "....Mh kenh\n", true},
                    Answer{"0\n1\n9\n", 1, "... Mh kenh\n", false},
                    Answer{"0\n3\n5\n9\n", 1, "Read input:5... oura gemath, den eishx9ei to5\n",
                           true},
                    Answer{"0\n3\n5\n9\n", 1, "Read input:5... eishx9ei to6\n", false},
                    Answer{"0\n4\n9\n", 1, "17\n", true}, Answer{"0\n5\n9\n", 1, "4-2-\n", true},
                    Answer{"0\n5\n9\n", 1, "4-2\n", false},
                    Answer{"0\n6\n9\n", 1, "1-2-3-4-5-\n", true},
                    Answer{"0\n6\n9\n", 1, "1-2-3-4-\n", false},
                    Answer{"0\n9\n", 0, "... klhsh Dhmiourgia\n", false}));

TEST(Probes, FollowEachRoundThatEndsAtWhiteSpaceAndChangeNothing) {
  const std::string input = "0\n3 5\n4\n3\nx\n9\n";
  const ReferenceRun run = runReference(input);
  const ProbedSession probed = probedSession(run, input);
  // After create, the insert, the removal and the choice that read the
  // text; not after the element that is no number, whose text the next
  // round reads.
  std::vector<bool> probedAt;
  for (const auto& first : probed.probesAt) probedAt.push_back(first.has_value());
  EXPECT_EQ(probedAt, (std::vector<bool>{false, true, true, true, false, true}));
  // The session's own rounds answer as they did.
  EXPECT_EQ(probed.run.steps.size(), run.steps.size() + 4 * kProbeCount);
  EXPECT_EQ(probed.run.steps.back().outcome, RoundOutcome::kEndingChoice);
}

TEST(Probes, ThatAProgramGetsWrongWhereItsQueueIsSurelyRightTellNothing) {
  const ReferenceRun run = runReference(trustSession());
  // Every printout in order backwards, and "full" never said.
  std::string output = run.output;
  for (std::size_t at; (at = output.find("1-2-\n")) != std::string::npos;)
    output.replace(at, 5, "2-1-\n");
  for (std::size_t at; (at = output.find("... gemath")) != std::string::npos;)
    output.replace(at, 10, "... Mh gemath");
  const ProbeTrust trust = trustFrom(run, readRounds(run, output, false));
  EXPECT_EQ(trust.trusted, (std::array<bool, kProbeCount>{true, false, true, false}));
}

TEST(Shrinking, KeepsElementsApart) {
  // Fails while three different elements go in, after create.
  const auto fails = [](const std::string& input) {
    const ReferenceRun run = runReference(input);
    if (run.steps.front().outcome != RoundOutcome::kCreated || !run.endingChoice) return false;
    std::set<std::int32_t> in;
    for (const ReferenceStep& step : run.steps)
      if (step.outcome == RoundOutcome::kInserted) in.insert(step.element);
    return in.size() >= 3;
  };
  ShrinkBudget budget;
  budget.elements = [](const std::string& input) {
    return elementTexts(runReference(input), input);
  };
  const Shrunk shrunk =
      shrinkSession("0\n3\n812\n3\n77\n1\n3\n5000\n3\n91\n", "9\n", fails, budget);
  EXPECT_EQ(shrunk.input, "0\n3\n1\n3\n2\n3\n3\n9\n");
}

}  // namespace
