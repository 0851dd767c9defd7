// The mistakes a class shares: students whose programs fail a behaviour
// the same way are grouped, however each wrote it; the groups reach the
// JSON, the text report and the overview page alike, and shards merged
// give the groups one judge of the class gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "JudgeCommand.h"
#include "class/Groups.h"
#include "reports/Json.h"
#include "sessions/ReferenceRun.h"

namespace {

namespace fs = std::filesystem;

const std::string kStudents = TESTQUEUE_STUDENTS_DIR;

// ---- grouping, with the runs it would ask for told ----

Counterexample example(const std::string& input, std::size_t round, const std::string& actual) {
  Counterexample c;
  c.input = input;
  c.step = round;
  c.mistake.round = round;
  c.mistake.expected = "... Mh gemath\n";
  c.mistake.actual = actual;
  return c;
}

ProgramVerdict failing(const std::string& name, Behaviour behaviour, const Counterexample& c) {
  ProgramVerdict v;
  v.name = name;
  v.verdict = Verdict::Fail;
  v.scored = true;
  v.behaviours[static_cast<std::size_t>(behaviour)].passed = false;
  v.behaviours[static_cast<std::size_t>(behaviour)].counterexample = c;
  return v;
}

const std::string kShort = "0\n3 1\n3 2\n3 3\n2\n9\n";
const std::string kLong = "0\n3 1\n3 2\n3 3\n6\n2\n9\n";

std::vector<std::vector<std::string>> studentsOf(const std::vector<MistakeGroup>& groups) {
  std::vector<std::vector<std::string>> students;
  for (const MistakeGroup& group : groups) students.push_back(group.students);
  return students;
}

TEST(GroupsOfBehaviour, JoinTheSameSessionAndMistakeWithoutARun) {
  const std::vector<ProgramVerdict> verdicts = {
      failing("zoe", Behaviour::kFullTest, example(kShort, 5, "... gemath\n")),
      failing("amy", Behaviour::kFullTest, example(kShort, 5, "... gemath\n")),
      failing("bo", Behaviour::kFullTest, example(kShort, 5, "... gematH\n"))};
  int asked = 0;
  const auto groups = groupsOfBehaviour(verdicts, Behaviour::kFullTest,
                                        [&](std::size_t, Behaviour, const Counterexample&) {
                                          ++asked;
                                          return true;
                                        });
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(studentsOf(groups), (std::vector<std::vector<std::string>>{{"amy", "zoe"}, {"bo"}}));
}

struct CrossRun {
  const char* what;
  bool longFailsShort;  // the program with the longer session fails the shorter one's
  bool shortFailsLong;
  std::size_t groups;
};

class GroupsAcross : public testing::TestWithParam<CrossRun> {};

TEST_P(GroupsAcross, JoinOnlyWhereEachFailsTheOthersSessionTheSameWay) {
  const CrossRun& row = GetParam();
  const std::vector<ProgramVerdict> verdicts = {
      failing("long", Behaviour::kFullTest, example(kLong, 6, "... gemath\n")),
      failing("short", Behaviour::kFullTest, example(kShort, 5, "... gemath\n"))};
  const auto groups = groupsOfBehaviour(
      verdicts, Behaviour::kFullTest,
      [&](std::size_t program, Behaviour behaviour, const Counterexample& of) {
        EXPECT_EQ(behaviour, Behaviour::kFullTest);
        EXPECT_NE(of.input, verdicts[program].behaviours[2].counterexample->input);
        return program == 0 ? row.longFailsShort : row.shortFailsLong;
      });
  ASSERT_EQ(groups.size(), row.groups) << row.what;
  // A group is shown by its smallest session.
  EXPECT_EQ(groups.front().session.input, kShort) << row.what;
}

INSTANTIATE_TEST_SUITE_P(, GroupsAcross,
                         testing::Values(CrossRun{"each fails the other's", true, true, 1},
                                         CrossRun{"only one way", true, false, 2},
                                         CrossRun{"only the other way", false, true, 2},
                                         CrossRun{"neither", false, false, 2}));

TEST(GroupsOfBehaviour, LeaveOutWhatPassedOrWasNotMarked) {
  std::vector<ProgramVerdict> verdicts = {
      failing("a", Behaviour::kFullTest, example(kShort, 5, "x\n")),
      failing("b", Behaviour::kFullTest, example(kShort, 5, "x\n")),
      failing("c", Behaviour::kFullTest, example(kShort, 5, "x\n"))};
  verdicts[1].behaviours[2].passed = true;
  verdicts[2].scored = false;
  const auto never = [](std::size_t, Behaviour, const Counterexample&) { return true; };
  EXPECT_EQ(studentsOf(groupsOfBehaviour(verdicts, Behaviour::kFullTest, never)),
            (std::vector<std::vector<std::string>>{{"a"}}));
  EXPECT_TRUE(groupsOfBehaviour(verdicts, Behaviour::kInsert, never).empty());
}

MistakeGroup group(Behaviour behaviour, std::vector<std::string> students,
                   const Counterexample& session) {
  return {behaviour, "", std::move(students), session};
}

TEST(MergeGroups, JoinsTheSameSessionAcrossShardsAndPutsTheLargestFirst) {
  const Counterexample full = example(kShort, 5, "... gemath\n");
  const Counterexample other = example(kLong, 6, "... gemath\n");
  const auto merged = mergeGroups(
      {{group(Behaviour::kFullTest, {"b"}, full)},
       {group(Behaviour::kFullTest, {"e"}, other), group(Behaviour::kInsert, {"c", "d"}, full)},
       {group(Behaviour::kFullTest, {"a", "f"}, full)}});
  EXPECT_EQ(studentsOf(merged),
            (std::vector<std::vector<std::string>>{{"a", "b", "f"}, {"c", "d"}, {"e"}}));
}

// ---- a mistake's name ----

struct Named {
  ChargeReason reason;
  std::size_t round;
  std::string probe;
  std::string expected;
  std::string actual;
  std::string name;
};

class MistakeNames : public testing::TestWithParam<Named> {};

TEST_P(MistakeNames, SayWhatWasDoneWhereSomethingElseWasDue) {
  const Named& row = GetParam();
  const ReferenceRun run = runReference(kShort);
  Mistake mistake;
  mistake.reason = row.reason;
  mistake.round = row.round;
  mistake.probe = row.probe;
  mistake.expected = row.expected;
  mistake.actual = row.actual;
  EXPECT_EQ(mistakeName(Behaviour::kFullTest, mistake, run), row.name);
}

INSTANTIATE_TEST_SUITE_P(
    , MistakeNames,
    testing::Values(
        Named{ChargeReason::kAnswer, 5, "", "... Mh gemath\n", "... gemath\n",
              "full-test: answers \"... gemath\" at 3 elements, where \"... Mh gemath\" is due"},
        Named{ChargeReason::kAnswer, 5, "", "... Mh gemath\n", "",
              "full-test: answers nothing at 3 elements, where \"... Mh gemath\" is due"},
        // What a program chose is quoted: no escape byte reaches a terminal.
        Named{ChargeReason::kAnswer, 5, "", "\n", "\x1b]0;owned\a\n",
              "full-test: answers \"\\x1b]0;owned\\x07\" at 3 elements, where an empty line is "
              "due"},
        // A line end missing shows: both answers keep theirs.
        Named{ChargeReason::kAnswer, 6, "", "0-0-0-0-0-\n", "0-0-0-0-0-",
              "full-test: answers \"0-0-0-0-0-\" at 3 elements, where \"0-0-0-0-0-\\n\" is "
              "due"},
        Named{ChargeReason::kAnswer, 5, "", "x\n", std::string(60, 'a'),
              "full-test: answers \"" + std::string(48, 'a') +
                  "...\" at 3 elements, where \"x\\n\" is due"},
        Named{ChargeReason::kQueue, 2, "prints in order", "1-\n", "7-\n",
              "full-test: leaves the queue out of step at 1 element: it then prints in order as "
              "\"7-\", where \"1-\" is due"},
        Named{ChargeReason::kStopped, 4, "", "", "killed by SIGSEGV",
              "full-test: killed by SIGSEGV at 2 elements"},
        Named{ChargeReason::kPrompt, 1, "", "epilogh 0-6:", "epilogh 0-6: ",
              "full-test: prompts \"epilogh 0-6: \", where \"epilogh 0-6:\" is due"}));

// ---- a class with shared mistakes, judged ----

void writeAll(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

std::string sourceWith(const char* macro) {
  return std::string("#define ") + macro + "\n" + readAll(TESTQUEUE_STUDENT_SOURCE);
}

Ran judgeClass(const std::vector<std::string>& args) {
  return judge(args, ChildProcess::Console::Pipes, std::chrono::milliseconds(240000));
}

const std::vector<std::string> kSessionOptions = {"--random", "60",        "--seed",
                                                  "20261224", "--timeout", "10"};

// Each group: its behaviour and its students.
using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;

Groups groupsInJson(const JsonValue& report) {
  Groups groups;
  for (const JsonValue& g : report["groups"].asArray()) {
    std::vector<std::string> students;
    for (const JsonValue& s : g["students"].asArray()) students.push_back(s.asString());
    groups.emplace_back(g["behaviour"].asString(), students);
  }
  return groups;
}

// The text between before and after, from at on; at is moved past it.
std::string between(const std::string& text, const std::string& before, const std::string& after,
                    std::size_t* at) {
  const std::size_t begin = text.find(before, *at);
  if (begin == std::string::npos) {
    *at = std::string::npos;
    return "";
  }
  const std::size_t end = text.find(after, begin + before.size());
  *at = end == std::string::npos ? end : end + after.size();
  return text.substr(begin + before.size(), end - begin - before.size());
}

// The overview's groups, as its sections draw them: a behaviour, then the
// students linked in the paragraph after the heading.
Groups groupsInOverview(const std::string& html) {
  Groups groups;
  std::size_t at = 0;
  for (;;) {
    const std::string opening = between(html, "<section class=\"group\"", ">", &at);
    if (at == std::string::npos) break;
    std::size_t in = 0;
    const std::string behaviour = between(opening, "data-behaviour=\"", "\"", &in);
    std::size_t link = 0;
    const std::string paragraph = between(html.substr(at), "</h3>\n<p>", "</p>", &link);
    std::vector<std::string> students;
    for (std::size_t s = 0;;) {
      between(paragraph, "<a class=\"student\" href=\"", "\">", &s);
      if (s == std::string::npos) break;
      students.push_back(between(paragraph, "", "</a>", &s));
    }
    groups.emplace_back(behaviour, students);
  }
  return groups;
}

class AClassOfMistakes : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new OwnFolder;
    const std::string cls = *folder_ / "class";
    const auto student = [&](const std::string& name) {
      fs::create_directories(cls + "/" + name);
      return cls + "/" + name + "/";
    };
    // Three ways to say full at three elements: a free slot too many, a
    // count one too many, and the menu's own count one short.
    writeAll(student("ana") + "queue.c", sourceWith("FAULT_FULL_AT_THREE"));
    writeAll(student("ben") + "queue.c", sourceWith("FAULT_FULL_COUNTS_ONE_MORE"));
    writeAll(student("cleo") + "queue.cpp", sourceWith("FAULT_FULL_TEST_AT_THREE"));
    // Two ways to take front from slot 4 on to slot 1.
    fs::copy_file(kStudents + "/student_fault_front_wraps_to_one", student("dan") + "queue");
    writeAll(student("eve") + "queue.c", sourceWith("FAULT_FRONT_SKIPS_SLOT_ZERO"));
    // Others who fail the same behaviours another way, or pass.
    writeAll(student("fay") + "queue.c", sourceWith("FAULT_FULL_NO_MODULO"));
    fs::copy_file(kStudents + "/student_fault_remove_empty_moves_front", student("gus") + "queue");
    fs::copy_file(kStudents + "/student_faithful", student("hal") + "queue");
    writeAll(student("ida") + "queue.c", "int main(void) { return syntax error; }\n");
    std::vector<std::string> args = {
        "--class", cls, "--json", *folder_ / "report.json", "--html", *folder_ / "html"};
    args.insert(args.end(), kSessionOptions.begin(), kSessionOptions.end());
    ran_ = new Ran(judgeClass(args));
    report_ = new JsonValue(parseJson(readAll(*folder_ / "report.json")));
  }
  static void TearDownTestSuite() {
    delete report_;
    delete ran_;
    delete folder_;
  }

  static std::vector<std::string> groupOf(const std::string& behaviour,
                                          const std::string& student) {
    for (const auto& [id, students] : groupsInJson(*report_))
      if (id == behaviour && std::count(students.begin(), students.end(), student) > 0)
        return students;
    return {};
  }

  static OwnFolder* folder_;
  static Ran* ran_;
  static JsonValue* report_;
};
OwnFolder* AClassOfMistakes::folder_ = nullptr;
Ran* AClassOfMistakes::ran_ = nullptr;
JsonValue* AClassOfMistakes::report_ = nullptr;

TEST_F(AClassOfMistakes, GroupsEachSharedMistakeAndNoOneElse) {
  ASSERT_EQ(ran_->status, 1) << ran_->output << ran_->errors;
  SCOPED_TRACE(ran_->output);
  EXPECT_EQ(groupOf("full-test", "ana"), (std::vector<std::string>{"ana", "ben", "cleo"}));
  EXPECT_EQ(groupOf("wrap-around", "dan"), (std::vector<std::string>{"dan", "eve"}));
  // Fay's full test is wrong too, at another count.
  EXPECT_EQ(groupOf("full-test", "fay"), (std::vector<std::string>{"fay"}));
  EXPECT_EQ(groupOf("remove-empty", "gus"), (std::vector<std::string>{"gus"}));
  // Ana's and Ben's inserts refuse a fourth element, which fails
  // wrap-around too, but not as Dan's and Eve's front does.
  EXPECT_EQ(groupOf("wrap-around", "ana"), (std::vector<std::string>{"ana", "ben"}));
  EXPECT_TRUE(groupOf("full-test", "hal").empty());
  for (const auto& [id, students] : groupsInJson(*report_))
    EXPECT_EQ(std::count(students.begin(), students.end(), "ida"), 0) << id;
}

TEST_F(AClassOfMistakes, NamesEachGroupAndKeepsASessionThatShowsIt) {
  for (const JsonValue& group : report_->operator[]("groups").asArray()) {
    if (group["behaviour"].asString() != "full-test" || group["students"].asArray().size() != 3)
      continue;
    EXPECT_EQ(group["name"].asString(),
              "full-test: answers \"... gemath\" at 3 elements, where \"... Mh gemath\" is due");
    EXPECT_EQ(group["expected"].asString(), "... Mh gemath\n");
    EXPECT_EQ(group["actual"].asString(), "... gemath\n");
    const JsonValue& session = group["session"];
    EXPECT_EQ(group["round"].asNumber(), session["step"].asNumber());
    // The reference says not full there, where each of the three says full.
    const ReferenceRun run = runReference(session["input"].asString());
    const auto round = static_cast<std::size_t>(session["step"].asNumber());
    ASSERT_LE(round, run.steps.size());
    EXPECT_EQ(elementCount(run.steps[round - 1].before), 3);
    return;
  }
  ADD_FAILURE() << "no group of three fails full-test";
}

TEST_F(AClassOfMistakes, PutsTheLargestGroupsFirst) {
  const Groups groups = groupsInJson(*report_);
  ASSERT_FALSE(groups.empty());
  for (std::size_t g = 1; g < groups.size(); ++g)
    EXPECT_GE(groups[g - 1].second.size(), groups[g].second.size());
}

TEST_F(AClassOfMistakes, DrawsTheSameGroupsInTheOverview) {
  const std::string overview = readAll(*folder_ / "html/index.html");
  EXPECT_EQ(groupsInOverview(overview), groupsInJson(*report_));
  // Each student links to their own report, and the page loads nothing.
  EXPECT_NE(overview.find("<a class=\"student\" href=\"ana.html\">ana</a>"), std::string::npos);
  EXPECT_TRUE(fs::exists(*folder_ / "html/ana.html"));
  EXPECT_EQ(overview.find("<script"), std::string::npos);
  EXPECT_EQ(overview.find("src="), std::string::npos);
  // Who could not be judged, and why.
  EXPECT_NE(overview.find("ida</a>: compile-error, it does not compile"), std::string::npos);
}

TEST_F(AClassOfMistakes, EndsTheTextReportWithTheGroups) {
  const std::string& text = ran_->output;
  const std::size_t at = text.rfind("Mistakes the class makes, largest first:\n");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NE(text.find("  3 students: full-test: answers \"... gemath\" at 3 elements", at),
            std::string::npos)
      << text.substr(at);
  EXPECT_NE(text.find("\n    ana, ben, cleo\n", at), std::string::npos) << text.substr(at);
  EXPECT_NE(text.find("\n    dan, eve\n", at), std::string::npos) << text.substr(at);
}

TEST_F(AClassOfMistakes, InThreeShardsMergesToTheSameGroups) {
  std::vector<std::string> merge = {"--merge", "--json", *folder_ / "merged.json", "--html",
                                    *folder_ / "merged"};
  for (int shard = 1; shard <= 3; ++shard) {
    const std::string json = *folder_ / ("shard" + std::to_string(shard) + ".json");
    std::vector<std::string> args = {
        "--class", *folder_ / "class", "--shard", std::to_string(shard) + "/3", "--json", json};
    args.insert(args.end(), kSessionOptions.begin(), kSessionOptions.end());
    EXPECT_EQ(judgeClass(args).status, 1);
    merge.push_back(json);
  }
  const Ran merged = judgeClass(merge);
  ASSERT_EQ(merged.status, 1) << merged.errors;
  const JsonValue one = parseJson(readAll(*folder_ / "merged.json"));
  EXPECT_EQ(groupsInJson(one), groupsInJson(*report_));
  // Sessions, mistakes and names too, but for the time shrinking took.
  const auto groupsText = [](const std::string& json) {
    return withoutTimes(json.substr(json.find("\"groups\":")));
  };
  EXPECT_EQ(groupsText(readAll(*folder_ / "merged.json")),
            groupsText(readAll(*folder_ / "report.json")));
  EXPECT_EQ(groupsInOverview(readAll(*folder_ / "merged/index.html")), groupsInJson(*report_));
}

}  // namespace
