// testqueue-judge as a course uses it: a class folder of programs and
// sources, marks by behaviour, the gradebook, Gradescope's results, the
// students' reports, what the feedback setting lets them see, and a class
// graded in shards.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "JudgeCommand.h"
#include "reports/Json.h"
#include "sessions/Behaviours.h"

namespace {

namespace fs = std::filesystem;

const std::string kStudents = TESTQUEUE_STUDENTS_DIR;
const std::string kStudentSource = TESTQUEUE_STUDENT_SOURCE;

// Marking every session, of a whole class, takes longer than finding a
// program's first failure.
Ran judgeCourse(const std::vector<std::string>& args) {
  return judge(args, ChildProcess::Console::Pipes, std::chrono::milliseconds(240000));
}

void writeAll(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

// The student's source with one fault planted, or none.
std::string sourceWith(const char* macro) {
  return (macro != nullptr ? std::string("#define ") + macro + "\n" : std::string()) +
         readAll(kStudentSource);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fieldsOf(const std::string& row) {
  std::vector<std::string> fields;
  std::istringstream in(row);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  if (!row.empty() && row.back() == ',') fields.emplace_back();
  return fields;
}

std::string temporaryFolder() {
  std::string folder = (fs::temp_directory_path() / "testqueue-course.XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
  return folder;
}

const char* const kSessionOptions[] = {"--random", "60", "--seed", "20261224", "--timeout", "10"};

// One class, judged once for all the tests that read its reports.
class AClassFolder : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = temporaryFolder();
    const std::string cls = folder_ + "/class";
    const auto student = [&](const std::string& name) {
      fs::create_directories(cls + "/" + name);
      return cls + "/" + name + "/";
    };
    writeAll(student("alice") + "queue.c", sourceWith(nullptr));
    writeAll(student("bob") + "queue.c", sourceWith("FAULT_FULL_NO_MODULO"));
    writeAll(student("carol") + "queue.c", "int main(void) { return syntax error; }\n");
    fs::copy_file(kStudents + "/student_fault_order_dash_between", student("dave") + "queue");
    fs::copy_file(kStudents + "/faithful_script.sh", student("erin") + "queue.sh");
    fs::permissions(student("erin") + "queue.sh",
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);
    student("frank");
    fs::copy_file(kStudents + "/student_faithful", student("grace") + "a.out");
    fs::copy_file(kStudents + "/student_faithful", student("grace") + "queue");
    writeAll(student("heidi") + "queue.c", sourceWith("FAULT_MESSAGE_WORD"));
    writeAll(student("ivan") + "queue.cpp", sourceWith("FAULT_NON_NUMBER_SHOWS_NEW_CHOICE"));
    fs::copy_file(kStudents + "/student_fault_array_no_line_end", student("judy") + "queue");
    std::vector<std::string> args = {"--class",     cls,
                                     "--json",      folder_ + "/report.json",
                                     "--junit",     folder_ + "/report.xml",
                                     "--html",      folder_ + "/html",
                                     "--gradebook", folder_ + "/gradebook.csv"};
    args.insert(args.end(), std::begin(kSessionOptions), std::end(kSessionOptions));
    ran_ = new Ran(judgeCourse(args));
    const JsonValue report = parseJson(readAll(folder_ + "/report.json"));
    for (const JsonValue& program : report["programs"].asArray())
      programs_[program["name"].asString()] = program;
  }
  static void TearDownTestSuite() {
    fs::remove_all(folder_);
    delete ran_;
  }

  static std::set<std::string> failedIds(const std::string& student) {
    std::set<std::string> ids;
    for (const JsonValue& behaviour : programs_.at(student)["behaviours"].asArray())
      if (!behaviour["passed"].asBool()) ids.insert(behaviour["id"].asString());
    return ids;
  }

  static std::string folder_;
  static Ran* ran_;
  static std::map<std::string, JsonValue> programs_;
};
std::string AClassFolder::folder_;
Ran* AClassFolder::ran_ = nullptr;
std::map<std::string, JsonValue> AClassFolder::programs_;

TEST_F(AClassFolder, GetsAGradebookRowPerStudentInNameOrder) {
  ASSERT_EQ(ran_->status, 1) << ran_->output << ran_->errors;
  const std::vector<std::string> rows = linesOf(readAll(folder_ + "/gradebook.csv"));
  ASSERT_EQ(rows.size(), 11u) << readAll(folder_ + "/gradebook.csv");
  // A byte-order mark first, so that a spreadsheet reads the names as UTF-8.
  EXPECT_EQ(rows[0], "\xef\xbb\xbfstudent,verdict,score,max_score,failed,reason,report");
  const std::vector<std::string> names = {"alice", "bob",   "carol", "dave", "erin",
                                          "frank", "grace", "heidi", "ivan", "judy"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::vector<std::string> fields = fieldsOf(rows[i + 1]);
    if (names[i] == "frank" || names[i] == "grace") continue;  // a reason with a comma
    ASSERT_EQ(fields.size(), 7u) << rows[i + 1];
    EXPECT_EQ(fields[0], names[i]);
    EXPECT_EQ(fields[3], std::to_string(kBehaviourCount)) << rows[i + 1];
    EXPECT_EQ(fields[5].empty(), fields[1] == "pass") << rows[i + 1];
    EXPECT_EQ(fields[6], names[i] + ".html") << rows[i + 1];
  }
  EXPECT_EQ(fieldsOf(rows[2])[5], "the output differs from round 6");
  EXPECT_EQ(fieldsOf(rows[3])[5], "it does not compile");
}

struct Marked {
  const char* student;
  const char* verdict;
  const char* failed;  // the gradebook's failed column
};

class Marks : public AClassFolder, public testing::WithParamInterface<Marked> {};

// Faithful programs get full marks, each fault the marks of all it does
// not break, and a program that never ran none.
TEST_P(Marks, MatchWhatEachProgramGetsRightAndWrong) {
  const Marked& want = GetParam();
  for (const std::string& row : linesOf(readAll(folder_ + "/gradebook.csv"))) {
    const std::vector<std::string> fields = fieldsOf(row);
    if (fields.empty() || fields[0] != want.student) continue;
    EXPECT_EQ(fields[1], want.verdict) << row;
    EXPECT_EQ(fields[4], want.failed) << row;
    const int failedCount =
        want.failed[0] == '\0'
            ? 0
            : 1 + static_cast<int>(std::count(fields[4].begin(), fields[4].end(), ' '));
    const bool ran = std::string(want.verdict) == "pass" || std::string(want.verdict) == "fail";
    EXPECT_EQ(fields[2], std::to_string(ran ? static_cast<int>(kBehaviourCount) - failedCount : 0))
        << row;
    return;
  }
  ADD_FAILURE() << "no row for " << want.student;
}

const char kEveryId[] =
    "create empty-test full-test insert insert-full remove remove-empty wrap-around print-queue "
    "print-array bad-choice bad-element prompt layout end";

INSTANTIATE_TEST_SUITE_P(
    Students, Marks,
    testing::Values(Marked{"alice", "pass", ""},  // a C source
                    Marked{"erin", "pass", ""},   // a script without its execute bit
                    Marked{"bob", "fail", "full-test insert-full"},
                    Marked{"heidi", "fail", "insert-full"}, Marked{"dave", "fail", "print-queue"},
                    Marked{"ivan", "fail", "bad-choice"},  // a C++ source
                    Marked{"judy", "fail", "print-array"},
                    Marked{"carol", "compile-error", kEveryId}, Marked{"frank", "error", kEveryId},
                    Marked{"grace", "error", kEveryId}),
    [](const testing::TestParamInfo<Marked>& info) { return std::string(info.param.student); });

TEST_F(AClassFolder, NamesWhyAFolderHasNoOneProgram) {
  EXPECT_NE(programs_.at("frank")["detail"].asString().find("no program"), std::string::npos);
  const std::string several = programs_.at("grace")["detail"].asString();
  EXPECT_NE(several.find("several executable files"), std::string::npos) << several;
  EXPECT_NE(several.find("a.out, queue"), std::string::npos) << several;
}

TEST_F(AClassFolder, KeepsTheCompilersFirstTwentyLines) {
  const std::string errors = programs_.at("carol")["compile_errors"].asString();
  EXPECT_NE(errors.find("queue.c:1:"), std::string::npos) << errors;
  EXPECT_LE(linesOf(errors).size(), 20u);
  EXPECT_NE(ran_->output.find("== carol: compile-error"), std::string::npos);
}

TEST_F(AClassFolder, KeepsAShrunkSessionThatStillFailsEachFailedBehaviour) {
  for (const JsonValue& behaviour : programs_.at("bob")["behaviours"].asArray()) {
    const JsonValue& example = behaviour["counterexample"];
    EXPECT_EQ(example.isNull(), behaviour["passed"].asBool()) << behaviour["id"].asString();
    if (example.isNull()) continue;
    EXPECT_TRUE(example["shrunk"].asBool());
    EXPECT_NE(example["expected"].asString(), example["actual"].asString());
  }
  // A full test without its modulo fails where rear is 4 and front 0: the
  // full test's session asks choice 2 there.
  const std::string input =
      programs_.at("bob")["behaviours"].asArray()[2]["counterexample"]["input"].asString();
  EXPECT_NE(input.find("2\n"), std::string::npos) << input;
}

TEST_F(AClassFolder, RecordsWhatTheRunsTook) {
  for (const auto& [name, program] : programs_) {
    if (name == "carol" || name == "frank" || name == "grace") continue;
    EXPECT_GT(program["max_rss_kib"].asNumber(), 0) << name;
    EXPECT_GE(program["wall_ms"].asNumber(), program["cpu_ms"].asNumber() - 20) << name;
  }
}

TEST_F(AClassFolder, WritesAReportPerStudentThatDrawsEachFailedBehaviour) {
  const std::string dave = readAll(folder_ + "/html/dave.html");
  EXPECT_NE(dave.find("data-round=\"1\""), std::string::npos);
  EXPECT_NE(dave.find("data-slot=\"4\""), std::string::npos);
  EXPECT_NE(dave.find("<mark>"), std::string::npos);
  EXPECT_NE(dave.find("href=\"TestQueue.html#step="), std::string::npos);
  EXPECT_NE(dave.find("id=\"print-queue\""), std::string::npos);
  EXPECT_EQ(dave.find("http"), std::string::npos) << "a report loads nothing";
  // The printout of the array that ends without its line end.
  EXPECT_NE(readAll(folder_ + "/html/judy.html").find("no line end"), std::string::npos);
  EXPECT_NE(readAll(folder_ + "/html/carol.html").find("syntax"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder_ + "/html/frank.html"));
}

TEST_F(AClassFolder, NamesEachJunitSuiteForItsStudentWithACaseABehaviour) {
  const std::string xml = readAll(folder_ + "/report.xml");
  EXPECT_NE(xml.find("<testsuite name=\"bob\" tests=\"15\" failures=\"2\""), std::string::npos)
      << xml.substr(0, 2000);
  EXPECT_NE(xml.find("<testcase name=\"full-test\" classname=\"bob\">"), std::string::npos);
}

TEST_F(AClassFolder, InThreeShardsMergesToTheSameGradebook) {
  std::vector<std::string> merge = {"--merge", "--gradebook", folder_ + "/merged.csv", "--html",
                                    folder_ + "/merged-html"};
  for (int shard = 1; shard <= 3; ++shard) {
    const std::string json = folder_ + "/shard" + std::to_string(shard) + ".json";
    std::vector<std::string> args = {
        "--class", folder_ + "/class", "--shard", std::to_string(shard) + "/3", "--json", json};
    args.insert(args.end(), std::begin(kSessionOptions), std::end(kSessionOptions));
    const Ran ran = judgeCourse(args);
    EXPECT_EQ(ran.status, 1) << ran.errors;
    merge.push_back(json);
  }
  const Ran merged = judgeCourse(merge);
  EXPECT_EQ(merged.status, 1) << merged.errors;
  EXPECT_EQ(readAll(folder_ + "/merged.csv"), readAll(folder_ + "/gradebook.csv"));
  EXPECT_NE(merged.output.find("10 programs, 2 pass, 5 fail, 2 error, 1 compile-error"),
            std::string::npos)
      << merged.output;
  // A shard given twice would count its students twice, a missing one
  // would leave them out, and one of another seed judged them on other
  // sessions: each refused, and no gradebook written.
  const std::vector<std::string> shards(merge.end() - 3, merge.end());
  std::vector<std::string> another = {"--class",  folder_ + "/class",
                                      "--shard",  "2/3",
                                      "--json",   folder_ + "/another-seed.json",
                                      "--random", "60",
                                      "--seed",   "1"};
  EXPECT_EQ(judgeCourse(another).status, 1);
  const std::pair<std::vector<std::string>, const char*> wrong[] = {
      {{shards[0], shards[1], shards[2], shards[2]}, "shard 3/3 is given twice"},
      {{shards[0], shards[2]}, "shard 2/3 is missing"},
      {{shards[0], folder_ + "/another-seed.json", shards[2]}, "their seeds"},
  };
  for (const auto& [given, says] : wrong) {
    std::vector<std::string> args = {"--merge", "--gradebook", folder_ + "/wrong.csv"};
    args.insert(args.end(), given.begin(), given.end());
    const Ran refused = judgeCourse(args);
    EXPECT_EQ(refused.status, 2) << says;
    EXPECT_NE(refused.errors.find(says), std::string::npos) << refused.errors;
    EXPECT_FALSE(fs::exists(folder_ + "/wrong.csv")) << says;
  }
}

// A student's report takes a name of its own: never the overview's, nor
// the web page's beside it.
TEST(ReportNames, LeaveTheOverviewAndTheWebPageTheirOwn) {
  const OwnFolder folder;
  for (const char* student : {"index", "TestQueue"}) {
    fs::create_directories(folder / ("class/" + std::string(student)));
    fs::copy_file(kStudents + "/student_faithful",
                  folder / ("class/" + std::string(student) + "/queue"));
  }
  writeAll(folder / "page.html", "the web page\n");
  std::vector<std::string> args = {"--class",       folder / "class", "--html",
                                   folder / "html", "--web-page",     folder / "page.html"};
  args.insert(args.end(), std::begin(kSessionOptions), std::end(kSessionOptions));
  ASSERT_EQ(judgeCourse(args).status, 0);
  EXPECT_EQ(readAll(folder / "html/TestQueue.html"), "the web page\n");
  EXPECT_NE(readAll(folder / "html/index.html").find("<h1>The class at a glance</h1>"),
            std::string::npos);
  EXPECT_NE(readAll(folder / "html/~69ndex.html").find("<h1>index: your queue program"),
            std::string::npos);
  EXPECT_NE(readAll(folder / "html/~54estQueue.html").find("<h1>TestQueue: your queue program"),
            std::string::npos);
}

// Every entry of a class folder is a row: one that is no folder gets an
// error saying what it is, and a link is never followed, not even to a
// student's folder. Hidden entries are no students, and the report names
// them first.
TEST(ClassFolder, MakesEveryEntryARowAndNamesTheHiddenOnes) {
  const OwnFolder folder;
  fs::create_directories(folder / "class/ana");
  fs::copy_file(kStudents + "/student_faithful", folder / "class/ana/queue");
  fs::create_directories(folder / "class/.git");
  writeAll(folder / "class/notes.txt", "not a student\n");
  fs::create_symlink("nowhere", folder / "class/ghost");
  fs::create_directory_symlink("ana", folder / "class/copycat");
  ASSERT_EQ(mkfifo((folder / "class/pipe").c_str(), 0600), 0);
  std::vector<std::string> args = {"--class", folder / "class", "--gradebook",
                                   folder / "marks.csv"};
  args.insert(args.end(), std::begin(kSessionOptions), std::end(kSessionOptions));
  const Ran ran = judgeCourse(args);
  EXPECT_EQ(ran.status, 1) << ran.errors;
  const std::vector<std::string> rows = linesOf(readAll(folder / "marks.csv"));
  ASSERT_EQ(rows.size(), 6U) << readAll(folder / "marks.csv");
  EXPECT_EQ(rows[1].rfind("ana,pass,", 0), 0U);
  for (const char* student : {"copycat", "ghost", "notes.txt", "pipe"})
    EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                           [&](const std::string& row) {
                             return row.rfind(std::string(student) + ",error,", 0) == 0;
                           }),
              rows.end())
        << student;
  const std::size_t report = ran.output.find("Left out of the class, as hidden: \".git\"\n");
  EXPECT_NE(report, std::string::npos) << ran.output;
  EXPECT_LT(report, ran.output.find("pass  ana")) << ran.output;
  for (const char* said : {"copycat: it is a symbolic link, which the judge does not follow",
                           "ghost: it is a symbolic link", "notes.txt: it is a file, not a folder",
                           "pipe: it is a FIFO, not a folder"})
    EXPECT_NE(ran.output.find(said), std::string::npos) << said << "\n" << ran.output;
}

// A student whose folder's name a spreadsheet would take for a formula
// gets a row that it keeps as text.
TEST(Gradebook, KeepsAFormulaOfANameAsText) {
  const OwnFolder folder;
  for (const char* student : {"=1+2", "@A1"}) {
    fs::create_directories(folder / ("class/" + std::string(student)));
    fs::copy_file(kStudents + "/student_faithful",
                  folder / ("class/" + std::string(student) + "/queue"));
  }
  std::vector<std::string> args = {"--class", folder / "class", "--gradebook",
                                   folder / "marks.csv"};
  args.insert(args.end(), std::begin(kSessionOptions), std::end(kSessionOptions));
  ASSERT_EQ(judgeCourse(args).status, 0);
  const std::vector<std::string> rows = linesOf(readAll(folder / "marks.csv"));
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[1].rfind("'=1+2,pass,", 0), 0U) << rows[1];
  EXPECT_EQ(rows[2].rfind("'@A1,pass,", 0), 0U) << rows[2];
}

TEST_F(AClassFolder, MergeRefusesReportsOfAnotherRun) {
  const std::string other = folder_ + "/other.json";
  ASSERT_EQ(judgeCourse({"--random", "5", "--seed", "7", "--score", "--json", other,
                         kStudents + "/student_faithful"})
                .status,
            0);
  const Ran ran = judgeCourse({"--merge", folder_ + "/report.json", other});
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.errors.find("not of one run"), std::string::npos) << ran.errors;
}

// ---- Gradescope, and what a student sees ----

// Gradescope's documented fields of results.json, at the top and in a test.
const std::set<std::string> kTopFields = {"score",         "execution_time",     "output",
                                          "output_format", "test_output_format", "test_name_format",
                                          "visibility",    "stdout_visibility",  "extra_data",
                                          "tests",         "leaderboard"};
const std::set<std::string> kTestFields = {
    "score",  "max_score",     "status", "name",       "name_format", "number",
    "output", "output_format", "tags",   "visibility", "extra_data"};
const std::set<std::string> kVisibilities = {"hidden", "after_due_date", "after_published",
                                             "visible"};

class Feedback : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = temporaryFolder();
    source_ = folder_ + "/queue.c";
    writeAll(source_, sourceWith("FAULT_FULL_NO_MODULO"));
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Gradescope's results, the HTML report and JUnit for the source, with
  // what --feedback lets the student see.
  struct Reports {
    std::string results;
    std::string html;
    std::string junit;
  };
  Reports judgedWith(const std::string& feedback) {
    const std::string at = folder_ + "/" + feedback;
    writeAll(folder_ + "/page.html", "the web page\n");
    std::vector<std::string> args = {
        "--feedback", feedback,    "--gradescope", at + ".json",           "--html", at,
        "--junit",    at + ".xml", "--web-page",   folder_ + "/page.html", source_};
    args.insert(args.end(), std::begin(kSessionOptions), std::end(kSessionOptions));
    const Ran ran = judgeCourse(args);
    EXPECT_EQ(ran.status, 1) << ran.errors;
    return {readAll(at + ".json"), readAll(at + "/queue.c.html"), readAll(at + ".xml")};
  }

  std::string folder_;
  std::string source_;
};

// As Gradescope's run_autograder calls it: on the submission's folder.
TEST_F(Feedback, GradesTheOneProgramOfAFolderGivenAsAProgram) {
  const Ran ran =
      judgeCourse({"--random", "20", "--gradescope", folder_ + "/results.json", folder_});
  EXPECT_EQ(ran.status, 1) << ran.errors;
  EXPECT_NE(ran.output.find("score 13/15, failed: full-test insert-full"), std::string::npos)
      << ran.output;
  EXPECT_EQ(parseJson(readAll(folder_ + "/results.json"))["score"].asNumber(), 13);
}

TEST_F(Feedback, GradescopeResultsHoldItsFieldsAndTheirTestsAddUpToTheScore) {
  const JsonValue results = parseJson(judgedWith("full").results);
  for (const auto& [field, value] : results.fields) EXPECT_EQ(kTopFields.count(field), 1u) << field;
  ASSERT_EQ(results["tests"].asArray().size(), kBehaviourCount);
  double sum = 0;
  double most = 0;
  for (const JsonValue& test : results["tests"].asArray()) {
    for (const auto& [field, value] : test.fields) EXPECT_EQ(kTestFields.count(field), 1u) << field;
    sum += test["score"].asNumber();
    most += test["max_score"].asNumber();
    EXPECT_LE(test["score"].asNumber(), test["max_score"].asNumber());
    const std::string status = test["status"].asString();
    EXPECT_TRUE(status == "passed" || status == "failed") << status;
    EXPECT_EQ(status == "passed", test["score"].asNumber() == test["max_score"].asNumber());
    EXPECT_EQ(kVisibilities.count(test["visibility"].asString()), 1u);
    EXPECT_FALSE(test["name"].asString().empty());
    EXPECT_FALSE(test["output"].asString().empty());
  }
  EXPECT_EQ(sum, results["score"].asNumber());
  EXPECT_EQ(sum, 13);
  EXPECT_EQ(most, static_cast<int>(kBehaviourCount));
  EXPECT_EQ(kVisibilities.count(results["visibility"].asString()), 1u);
}

// Feedback released after the deadline: every test's output waits for it,
// and the score does not.
TEST_F(Feedback, GradescopeTestsTakeTheVisibilityAskedFor) {
  for (const std::string visibility : {"after_due_date", "hidden", "after_published"}) {
    const std::string results = folder_ + "/" + visibility + ".json";
    std::vector<std::string> args = {"--gradescope", results, "--visibility", visibility, source_};
    args.insert(args.end(), std::begin(kSessionOptions), std::end(kSessionOptions));
    ASSERT_EQ(judgeCourse(args).status, 1);
    const JsonValue json = parseJson(readAll(results));
    EXPECT_EQ(json["visibility"].asString(), "visible");
    ASSERT_EQ(json["tests"].asArray().size(), kBehaviourCount);
    for (const JsonValue& test : json["tests"].asArray())
      EXPECT_EQ(test["visibility"].asString(), visibility) << test["name"].asString();
  }
}

// The menu's words, which only the reference's answers and the program's
// own output hold: its prompt, and the full test's answer.
const char* const kMenuWords[] = {"epilogh", "gemath"};

TEST_F(Feedback, VerdictShowsNoAnswerOfTheReferenceAnywhere) {
  const Reports full = judgedWith("full");
  const Reports verdict = judgedWith("verdict");
  for (const char* word : kMenuWords) {
    // Shown in full, so that the check can fail.
    EXPECT_NE(full.html.find(word), std::string::npos) << word;
    EXPECT_NE(full.results.find(word), std::string::npos) << word;
    EXPECT_NE(full.junit.find(word), std::string::npos) << word;
    EXPECT_EQ(verdict.html.find(word), std::string::npos) << word;
    EXPECT_EQ(verdict.results.find(word), std::string::npos) << word;
    EXPECT_EQ(verdict.junit.find(word), std::string::npos) << word;
  }
  // Still says which behaviours failed.
  EXPECT_NE(verdict.html.find("full-test"), std::string::npos);
  EXPECT_NE(parseJson(verdict.results)["tests"].asArray()[2]["status"].asString(), "passed");
  EXPECT_NE(verdict.junit.find("fails full-test"), std::string::npos);
}

TEST_F(Feedback, ActualShowsTheProgramsOutputButNotWhatWasExpected) {
  const Reports full = judgedWith("full");
  const Reports actual = judgedWith("actual");
  // Where the full test's answer differs, the program said "... Mh gemath"
  // (its M marked as the first wrong byte); the reference's "... gemath"
  // never shows, nor its queue.
  EXPECT_NE(full.html.find("... gemath"), std::string::npos);
  EXPECT_EQ(actual.html.find("... gemath"), std::string::npos);
  EXPECT_NE(actual.html.find("<mark>M</mark>h gemath"), std::string::npos);
  EXPECT_EQ(actual.html.find("Expected"), std::string::npos);
  EXPECT_EQ(actual.html.find("data-slot"), std::string::npos);
  EXPECT_NE(actual.results.find("Mh gemath"), std::string::npos);
  EXPECT_EQ(actual.results.find("The reference"), std::string::npos);
  EXPECT_EQ(actual.junit.find("The reference"), std::string::npos);
  // Nor does anything lead to them: the page, which replays a session with
  // the reference's answers, is linked and copied at full only.
  EXPECT_NE(full.html.find("href=\"TestQueue.html#"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder_ + "/full/TestQueue.html"));
  for (const char* level : {"actual", "verdict"}) {
    EXPECT_EQ(judgedWith(level).html.find("TestQueue.html"), std::string::npos) << level;
    EXPECT_FALSE(fs::exists(folder_ + "/" + level + "/TestQueue.html")) << level;
  }
}

// ---- Weights, and marks without a class ----

// A student who passes every behaviour gets every weight, not a mark a
// behaviour; weights of two decimals are shown, and merged back, whole.
TEST(Weights, SetWhatEachBehaviourIsWorth) {
  const std::string folder = temporaryFolder();
  writeAll(folder + "/weights", "# marks\nfull-test 5\n\ninsert 2.5\ninsert-full 0.25\n");
  writeAll(folder + "/bad", "full-test 1\nfull-tset 2\n");
  const std::string faulty = kStudents + "/student_fault_full_no_modulo";
  const std::string faithful = kStudents + "/student_faithful";
  std::vector<std::string> args = {
      "--weights", folder + "/weights",    "--gradebook", folder + "/gradebook.csv",
      "--json",    folder + "/shard.json", faulty,        faithful};
  args.insert(args.end(), std::begin(kSessionOptions), std::end(kSessionOptions));
  EXPECT_EQ(judgeCourse(args).status, 1);
  // 12 behaviours of weight 1, and 5 + 2.5 + 0.25; in the order of their names.
  const auto rowsOf = [&](const std::string& file) {
    std::vector<std::string> rows = linesOf(readAll(folder + "/" + file));
    std::sort(rows.begin() + 1, rows.end());
    return std::vector<std::string>(rows.begin() + 1, rows.end());
  };
  const std::vector<std::string> marks = {
      faithful + ",pass,19.75,19.75,,,",
      faulty + ",fail,14.5,19.75,full-test insert-full,the output differs from round 6,"};
  EXPECT_EQ(rowsOf("gradebook.csv"), marks);
  const Ran merged =
      judgeCourse({"--merge", "--gradebook", folder + "/merged.csv", folder + "/shard.json"});
  EXPECT_EQ(merged.status, 1) << merged.errors;
  EXPECT_EQ(rowsOf("merged.csv"), marks);
  const Ran bad = judgeCourse({"--weights", folder + "/bad", faithful});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.errors.find("bad:2: no behaviour is called full-tset"), std::string::npos)
      << bad.errors;
  fs::remove_all(folder);
}

TEST(Resources, ASlowProgramTakesWallTimeAndLittleCpu) {
  const std::string folder = temporaryFolder();
  const Ran ran = judgeCourse(
      {"--random", "3", "--json", folder + "/report.json", kStudents + "/student_ok_slow"});
  EXPECT_EQ(ran.status, 0) << ran.output;
  const JsonValue program = parseJson(readAll(folder + "/report.json"))["programs"].asArray()[0];
  EXPECT_GE(program["wall_ms"].asNumber(), 300);
  EXPECT_LT(program["cpu_ms"].asNumber(), 200);
  EXPECT_GT(program["max_rss_kib"].asNumber(), 0);
  fs::remove_all(folder);
}

}  // namespace
