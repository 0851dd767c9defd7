// The judge against students' programs: faithful ones pass, and each
// typical fault fails with a small explained session; the sessions, what
// they reach, and shrinking on its own.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Judge.h"
#include "Quoting.h"
#include "class/ClassFolder.h"
#include "reports/HtmlReport.h"
#include "reports/Overview.h"
#include "reports/Report.h"
#include "running/Orphans.h"
#include "running/ProgramRunner.h"
#include "sessions/Coverage.h"
#include "sessions/Explain.h"
#include "sessions/ReferenceRun.h"
#include "sessions/Sessions.h"
#include "sessions/Shrink.h"

namespace {

// A program being written while another worker forks: the fork waits, so
// that no child holds the file open for writing when it is run, which
// exec would refuse ("Text file busy").
TEST(Forks, WaitWhileAProgramIsWritten) {
  std::atomic<bool> writing{false};
  std::atomic<bool> written{false};
  std::thread writer([&] {
    withoutForks([&] {
      writing = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      written = true;
    });
  });
  while (!writing) std::this_thread::yield();
  const pid_t pid = forkChild();
  if (pid == 0) _exit(0);
  const bool waited = written;
  ASSERT_GT(pid, 0);
  waitpid(pid, nullptr, 0);
  forgetChild(pid);
  writer.join();
  EXPECT_TRUE(waited);
}

// Runs the judge end to end on small prebuilt programs and also calls its parts directly: the
// reference run, the output comparison, coverage and shrinking. Most tests take the same path: a
// program name becomes a path, judgePrograms runs it over a list of sessions, and the verdict, its
// detail and its counterexample are checked. Verdicts on the default sessions are kept in one map
// shared by the tests, so a program is judged on them once per process. The binary also serves as
// the judge's runner, so main must look for the runner flag before Google Test starts.
const std::string kStudents = TESTQUEUE_STUDENTS_DIR;

std::string student(const std::string& name) { return kStudents + "/student_" + name; }

// The warning is dropped here, so a test that gets an unexpected plan shows no reason for it.
SandboxPlan planWith(bool sandboxed) {
  std::string warning;
  return planSandbox(sandboxed, &warning);
}

// The tour comes first and the random sessions follow, so an index into this list tells which kind
// a session is. The seed is fixed, which keeps verdicts repeatable from run to run. The temporary
// vector lives until its loop ends, so moving sessions out of it is valid.
std::vector<Session> defaultSessions() {
  std::vector<Session> sessions = tourSessions();
  for (Session& session : randomSessions(20261224, 500)) sessions.push_back(std::move(session));
  return sessions;
}

// Everything before the point where the reference began its last round, so the ending choice and
// whatever follows it are left out. The run must have at least one step, because back() on an
// empty list is undefined.
std::string bodyOf(const std::string& input) {
  return input.substr(0, runReference(input).steps.back().input.begin);
}

// Each line keeps its line end, so joining the lines gives back the text exactly. A last line
// without one is kept too: "0\n3 5" gives "0\n" and "3 5". Empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = text.find('\n', begin);
    // Stepping past the line end, or to the end of the text when there is none, makes begin grow
    // every time, so the loop ends.
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(begin, next - begin));
    begin = next;
  }
  return lines;
}

// ---- Students' programs, judged once with the default sessions ----

struct StudentCase {
  const char* program;
  Verdict verdict;
};

// Google Test prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const StudentCase& c) { return os << c.program; }

const std::vector<StudentCase> kFaithfulStudents = {
    {"faithful", Verdict::Pass},
    {"ok_reads_all_first", Verdict::Pass},
    {"ok_slots_start_at_7", Verdict::Pass},
    {"ok_uninitialised", Verdict::Pass},
};

// Not every fault ends as Fail: a program that writes without end is stopped by the output limit,
// and one that dies by a signal is a Crash. A new entry here is run by both suites instantiated
// with this list, so it must also leave a counterexample that can be replayed.
const std::vector<StudentCase> kFaultyStudents = {
    {"fault_full_no_modulo", Verdict::Fail},
    {"fault_advance_no_modulo", Verdict::Fail},
    {"fault_wrong_modulo", Verdict::Fail},
    {"fault_advance_before_store", Verdict::Fail},
    {"fault_order_dash_between", Verdict::Fail},
    {"fault_array_no_line_end", Verdict::Fail},
    {"fault_order_empty_line_end", Verdict::Fail},
    {"fault_create_clears", Verdict::Fail},
    {"fault_remove_clears", Verdict::Fail},
    {"fault_no_discard", Verdict::OutputLimit},
    {"fault_discard_line", Verdict::Fail},
    {"fault_non_number_shows_new_choice", Verdict::Fail},
    {"fault_message_dot", Verdict::Fail},
    {"fault_message_word", Verdict::Fail},
    {"fault_exit_status", Verdict::Fail},
    {"fault_remove_no_empty_check", Verdict::Fail},
    {"fault_crash_on_remove", Verdict::Crash},
    {"fault_debug_to_stderr", Verdict::Fail},
    {"fault_buffered_crash_on_remove", Verdict::Crash},
};

// A student's program judged on the tour alone, with settings of a test's own.
ProgramVerdict judgedOnTheTour(const std::string& name, JudgeSettings settings) {
  settings.jobs = 4;
  return judgePrograms({student(name)}, tourSessions(), planWith(true), settings)[0];
}

// A student's program judged with the default sessions, once however many
// tests look at it.
const ProgramVerdict& judgedStudent(const std::string& name) {
  static std::map<std::string, ProgramVerdict> judged;
  if (!judged.count(name)) {
    JudgeSettings settings;
    settings.jobs = 4;
    judged[name] = judgePrograms({student(name)}, defaultSessions(), planWith(true), settings)[0];
  }
  return judged.at(name);
}

// Reads the verdict from the shared map, so the two suites built on this fixture don't judge a
// program twice. Counterexamples is an alias of it: the same fixture under a second suite name,
// which can then be instantiated with the faulty programs alone.
class StudentVerdicts : public testing::TestWithParam<StudentCase> {
 protected:
  const ProgramVerdict& judged() const { return judgedStudent(GetParam().program); }
};
using Counterexamples = StudentVerdicts;

TEST_P(StudentVerdicts, GetsItsVerdict) {
  // Names are compared instead of enum values so that a failure prints words. Making one side a
  // std::string ensures that the characters are compared, not pointers.
  EXPECT_EQ(verdictName(judged().verdict), std::string(verdictName(GetParam().verdict)))
      << judged().detail;
  if (GetParam().verdict == Verdict::Pass) {
    // 500 random sessions and one from the tour. The count is checked for passing programs only,
    // since a failure ends the sessions early.
    EXPECT_EQ(judged().sessionsRun, 501U);
  }
}

// The session shown to the student replays as a difference, and loses it
// without any one of its lines.
TEST_P(Counterexamples, ReplayAsADifferenceAndAreMinimalByLines) {
  ASSERT_TRUE(judged().counterexample.has_value()) << judged().detail;
  const Counterexample& example = *judged().counterexample;
  EXPECT_TRUE(example.shrunk);
  ASSERT_TRUE(fixedForEveryProgram(example.input)) << visible(example.input);
  EXPECT_EQ(example.expected, runReference(example.input).output);

  ProgramRunner runner(student(GetParam().program), planWith(true));
  const RunLimits limits{std::chrono::milliseconds(2000), std::chrono::milliseconds(20000),
                         1 << 20};
  const ReferenceRun reference = runReference(example.input);
  const RunResult replay = runner.run(example.input, limits);
  EXPECT_TRUE(replay.ending != RunResult::Ending::Exited ||
              !firstDifference(reference, replay.output, false).same ||
              replay.value != reference.status || replay.errorBytes > 0)
      << visible(example.input);

  const std::string body = bodyOf(example.input);
  const std::string ending = example.input.substr(body.size());
  const std::vector<std::string> lines = linesOf(body);
  for (std::size_t drop = 0; drop < lines.size(); ++drop) {
    std::string candidate;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (i != drop) candidate += lines[i];
    candidate += ending;
    const ReferenceRun expected = runReference(candidate);
    if (!fixedForEveryProgram(expected)) continue;
    const RunResult run = runner.run(candidate, limits);
    const bool differs = run.ending != RunResult::Ending::TimedOut &&
                         (run.ending != RunResult::Ending::Exited ||
                          !firstDifference(expected, run.output, false).same ||
                          run.value != expected.status || run.errorBytes > 0);
    EXPECT_FALSE(differs) << "still fails without line " << drop + 1 << ": " << visible(candidate);
  }
}

// Google Test allows only letters, digits and underscores in these names, and they must be unique
// within an instantiation. Keep that in mind when naming a program in the lists.
const auto kStudentName = [](const auto& info) { return std::string(info.param.program); };
// Only StudentVerdicts gets the faithful programs: they pass, so they have no counterexample for
// the other suite to replay.
INSTANTIATE_TEST_SUITE_P(Faithful, StudentVerdicts, testing::ValuesIn(kFaithfulStudents),
                         kStudentName);
INSTANTIATE_TEST_SUITE_P(Faulty, StudentVerdicts, testing::ValuesIn(kFaultyStudents), kStudentName);
INSTANTIATE_TEST_SUITE_P(Faulty, Counterexamples, testing::ValuesIn(kFaultyStudents), kStudentName);

// ---- Slots no insert has written ----

// What a program may print in choice 6 where the reference prints a slot
// that no insert has written: any element's text, and nothing else.
struct UnwrittenCase {
  const char* name;
  const char* input;
  // The whole output as a program would have written it, prompts included, so no program has to be
  // run for these cases.
  std::string actual;
  bool same;           // unless strict
  // Read only when same is false; the matching cases put 0 there.
  std::size_t offset;  // where they part in the reference's output, when they do
};

std::ostream& operator<<(std::ostream& os, const UnwrittenCase& c) { return os << c.name; }

// The cases below compute their offsets from the sizes of these strings: the prompt has 12 bytes,
// and the created text, which starts with a prompt, has 37. It must stay defined before kCreated,
// which is built from it when the program starts.
const std::string kPrompt = "epilogh 0-6:";
const std::string kCreated = kPrompt + "... klhsh DhmiourgiaOura\n";

class UnwrittenSlots : public testing::TestWithParam<UnwrittenCase> {};

// Each case is compared twice. The lenient comparison must give the expected result, and the
// strict one must refuse every output that isn't the reference's byte for byte. The reference's
// own output is compared strictly with itself as a control.
TEST_P(UnwrittenSlots, MatchAnyIntegerUnlessStrict) {
  const UnwrittenCase& c = GetParam();
  const ReferenceRun reference = runReference(c.input);
  const Difference lenient = firstDifference(reference, c.actual, false);
  EXPECT_EQ(lenient.same, c.same);
  if (!c.same) {
    EXPECT_EQ(lenient.offset, c.offset);
  }
  EXPECT_EQ(firstDifference(reference, reference.output, true).same, true);
  // A case may hold exactly the reference's output, which the strict comparison rightly accepts,
  // so it is left out of this check.
  if (c.actual != reference.output) {
    EXPECT_FALSE(firstDifference(reference, c.actual, true).same);
  }
}

// Offsets count bytes of the reference's output. The first slot of the array after one create
// starts at 37 + 12 = 49, and a wrong separator after the one-digit 0 is at 50. The insert's
// answer has 29 bytes, so the written slot that differs is at 37 + 12 + 29 + 12 = 90. With a
// removal before the printout, another prompt and "5\n" come in between: 90 + 2 + 12 = 104.
// 2147483648 is one more than the largest 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Judge, UnwrittenSlots,
    testing::Values(
        UnwrittenCase{"SevensAfterCreate", "0\n6\n9\n",
                      kCreated + kPrompt + "7-7-7-7-7-\n" + kPrompt, true, 0},
        UnwrittenCase{"AnyIntegers", "0\n6\n9\n",
                      kCreated + kPrompt + "-2147483648-2147483647-0-12-3-\n" + kPrompt, true, 0},
        UnwrittenCase{"TheReferencesOwn", "0\n6\n9\n",
                      kCreated + kPrompt + "0-0-0-0-0-\n" + kPrompt, true, 0},
        UnwrittenCase{"ALeadingZeroIsNoElement", "0\n6\n9\n",
                      kCreated + kPrompt + "07-0-0-0-0-\n" + kPrompt, false,
                      kCreated.size() + kPrompt.size()},
        UnwrittenCase{"MinusZeroIsNoElement", "0\n6\n9\n",
                      kCreated + kPrompt + "-0-0-0-0-0-\n" + kPrompt, false,
                      kCreated.size() + kPrompt.size()},
        UnwrittenCase{"Beyond32BitsIsNoElement", "0\n6\n9\n",
                      kCreated + kPrompt + "2147483648-0-0-0-0-\n" + kPrompt, false,
                      kCreated.size() + kPrompt.size()},
        UnwrittenCase{"NotANumber", "0\n6\n9\n", kCreated + kPrompt + "x-0-0-0-0-\n" + kPrompt,
                      false, kCreated.size() + kPrompt.size()},
        UnwrittenCase{"TheSeparatorStillCounts", "0\n6\n9\n",
                      kCreated + kPrompt + "0 0-0-0-0-\n" + kPrompt, false,
                      kCreated.size() + kPrompt.size() + 1},
        // A written slot is compared byte for byte, beside unwritten ones.
        UnwrittenCase{"AWrittenSlotBesideThem", "0\n3 5\n6\n9\n",
                      kCreated + kPrompt + "Read input:5... eishx9ei to5\n" + kPrompt +
                          "5-7-7-7-7-\n" + kPrompt,
                      true, 0},
        UnwrittenCase{"AWrittenSlotDiffers", "0\n3 5\n6\n9\n",
                      kCreated + kPrompt + "Read input:5... eishx9ei to5\n" + kPrompt +
                          "6-7-7-7-7-\n" + kPrompt,
                      false, kCreated.size() + kPrompt.size() + 29 + kPrompt.size()},
        // Removed values stay: the slot was written.
        UnwrittenCase{"ARemovedValueStays", "0\n3 5\n4\n6\n9\n",
                      kCreated + kPrompt + "Read input:5... eishx9ei to5\n" + kPrompt + "5\n" +
                          kPrompt + "0-7-7-7-7-\n" + kPrompt,
                      false, kCreated.size() + kPrompt.size() + 29 + 2 * kPrompt.size() + 2}),
    [](const testing::TestParamInfo<UnwrittenCase>& info) { return std::string(info.param.name); });

// ---- The round a difference is blamed on ----

struct BlameCase {
  const char* name;
  const char* input;
  std::string actual;
  // Counted from 1, as the explanation numbers its rounds.
  std::size_t step;
};

std::ostream& operator<<(std::ostream& os, const BlameCase& c) { return os << c.name; }

class Blame : public testing::TestWithParam<BlameCase> {};

// Checks the blamed step and not the offset, since the same offset can belong to either of two
// rounds: the last byte of one is followed directly by the prompt of the next.
TEST_P(Blame, FallsOnTheRoundWhoseOutputDiffers) {
  const ReferenceRun reference = runReference(GetParam().input);
  const Difference difference = firstDifference(reference, GetParam().actual, false);
  EXPECT_FALSE(difference.same);
  EXPECT_EQ(difference.step, GetParam().step);
}

// A round starts with its prompt. In the first two cases the outputs part at the same byte, 49,
// where the third prompt should begin. An extra line end before an otherwise right prompt is
// blamed on round 2, which wrote too much, while a prompt that is itself wrong is blamed on round
// 3.
INSTANTIATE_TEST_SUITE_P(
    Judge, Blame,
    testing::Values(
        // A line end too many after an empty printout is the printout's.
        BlameCase{"BytesTooManyAtARoundsEnd", "0\n5\n9\n", kCreated + kPrompt + "\n" + kPrompt, 2},
        BlameCase{"AWrongFirstByteIsItsOwnRounds", "0\n5\n9\n",
                  kCreated + kPrompt + "Epilogh 0-6:", 3},
        BlameCase{"AMissingPromptIsItsOwnRounds", "0\n1\n9\n", kCreated + "... kenh\n" + kPrompt,
                  2},
        BlameCase{"InTheMiddleOfARound", "0\n1\n9\n",
                  kCreated + kPrompt + "... Mh kenh\n" + kPrompt, 2}),
    [](const testing::TestParamInfo<BlameCase>& info) { return std::string(info.param.name); });

// A plain test may share the name Blame with the fixture above, because the parameterised suite is
// registered as Judge/Blame.
TEST(Blame, TheSummaryAndTheExplanationSpeakOfTheSameRound) {
  const ProgramVerdict& verdict = judgedStudent("fault_order_empty_line_end");
  ASSERT_TRUE(verdict.counterexample.has_value());
  const Counterexample& example = *verdict.counterexample;
  // The summary and the explanation are separate texts, so each is searched for the number held in
  // the counterexample. If one of them counted from 0 or chose the next round, its search would
  // fail.
  EXPECT_NE(verdict.detail.find("round " + std::to_string(example.step)), std::string::npos)
      << verdict.detail << " / step " << example.step;
  // The round blamed is the printout's, not the next.
  EXPECT_NE(example.explanation.find(std::to_string(example.step) + ". after `5`"),
            std::string::npos)
      << example.explanation;
}

// Without the create in front, the queue's state would be undecided and the shorter session would
// prove nothing. The shrinker may drop other lines, but not this one.
TEST(Blame, ATeachersSessionKeepsItsFirstCreateWhenShrunk) {
  Session session{"teacher", SessionKind::Teacher, "0\n1\n1\n3 7\n2\n1\n9\n"};
  JudgeSettings settings;
  const auto verdicts =
      judgePrograms({student("fault_message_dot")}, {session}, planWith(true), settings);
  ASSERT_TRUE(verdicts[0].counterexample.has_value()) << verdicts[0].detail;
  // Starting rfind at position 0 allows a match only at the very beginning, so this asks whether
  // the input starts with "0\n".
  EXPECT_EQ(verdicts[0].counterexample->input.rfind("0\n", 0), 0U)
      << visible(verdicts[0].counterexample->input);
}

// The program used here passes on the default sessions, so only the strict setting can turn it
// into a failure. The note about unwritten slots must then be absent, since it would contradict
// the verdict.
TEST(UnwrittenSlots, StrictSessionsCompareEverySlot) {
  JudgeSettings settings;
  settings.strict = true;
  const ProgramVerdict verdict = judgedOnTheTour("ok_slots_start_at_7", settings);
  ASSERT_EQ(verdict.verdict, Verdict::Fail) << verdict.detail;
  ASSERT_TRUE(verdict.counterexample.has_value());
  EXPECT_EQ(verdict.counterexample->explanation.find("may print any integer"), std::string::npos);
}

TEST(UnwrittenSlots, TheExplanationSaysTheyMatchAnyInteger) {
  // A fault elsewhere, in a session that prints unwritten slots.
  Session session{"prints-unwritten", SessionKind::Teacher, "0\n6\n3 1\n1\n9\n"};
  JudgeSettings settings;
  // Shrinking could drop the choice 6, which has nothing to do with this fault, and the note under
  // test would go with it.
  settings.shrink = false;
  const auto verdicts =
      judgePrograms({student("fault_message_dot")}, {session}, planWith(true), settings);
  ASSERT_TRUE(verdicts[0].counterexample.has_value()) << verdicts[0].detail;
  EXPECT_NE(verdicts[0].counterexample->explanation.find(
                "A slot that no insert has written may print any integer in choice 6"),
            std::string::npos)
      << verdicts[0].counterexample->explanation;
}

// ---- A failure ends a program's sessions ----

// 0.2 s a run, asleep: a failing first session and 20 that pass take 4.2 s
// at least however quiet the machine, and one session far less however
// busy it is.
TEST(AFailure, EndsTheProgramsSessions) {
  std::vector<Session> sessions = {{"fails", SessionKind::Teacher, "0\n3 40000\n5\n9\n"}};
  for (int i = 0; i < 20; ++i)
    sessions.push_back({"passes-" + std::to_string(i), SessionKind::Teacher, "0\n3 1\n5\n9\n"});
  JudgeSettings settings;
  settings.jobs = 1;
  settings.shrink = false;
  const auto started = std::chrono::steady_clock::now();
  const auto verdicts =
      judgePrograms({student("fault_slow_sixteen_bit")}, sessions, planWith(true), settings);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(verdictName(verdicts[0].verdict), std::string("fail")) << verdicts[0].detail;
  EXPECT_EQ(verdicts[0].failedSession, 0U);
  EXPECT_EQ(verdicts[0].sessionsRun, 1U);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 4000);
}

// ---- Bytes as a reader sees them ----

TEST(Visible, EscapesWhatAQuoteCannotShow) {
  // Backslashes and quotes are escaped as well, so the shown text can stand between quotes without
  // ambiguity. The last input is built with its length, because its first byte is zero and would
  // otherwise end the string at once. Bytes outside plain ASCII are shown one by one in
  // hexadecimal.
  const std::pair<std::string, std::string> cases[] = {
      {"plain 7-", "plain 7-"},
      {"a\nb", "a\\nb"},
      {"\r\t", "\\r\\t"},
      {"back\\slash", "back\\\\slash"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {std::string("\0\x7f\xce\xb1", 4), "\\x00\\x7f\\xce\\xb1"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(visible(bytes), shown) << shown;
}

// ---- A class at once ----

// The children of this process now: each runner is one.
std::size_t childProcesses() {
  std::size_t children = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
    for (std::string pid; list >> pid;) ++children;
  }
  closedir(tasks);
  return children;
}

// 24 programs with two workers: if a sandbox were kept for each program, the count would climb far
// above 2. The watcher thread samples the number of children while the judge works.
TEST(AClass, KeepsOneSandboxAliveForEachWorkerWhateverItsSize) {
  const std::vector<std::string> programs(24, student("faithful"));
  std::vector<Session> sessions = tourSessions();
  JudgeSettings settings;
  settings.jobs = 2;
  std::atomic<bool> done{false};
  std::atomic<std::size_t> most{0};
  std::thread watcher([&] {
    while (!done) {
      // Only the watcher writes to this value, so reading it, comparing and writing it back as
      // separate steps loses no update.
      most = std::max<std::size_t>(most, childProcesses());
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  const auto verdicts = judgePrograms(programs, sessions, planWith(true), settings);
  // Set before the join, or the watcher would never leave its loop. After the join the largest
  // count no longer changes.
  done = true;
  watcher.join();
  for (const ProgramVerdict& verdict : verdicts) EXPECT_EQ(verdict.verdict, Verdict::Pass);
  EXPECT_GT(most.load(), 0U);  // the watcher saw the runners
  // One runner at most for each of the two jobs. The count is sampled every half millisecond or
  // so, so a shorter peak can go unseen.
  EXPECT_LE(most.load(), 2U);
}

// ---- The reference's rounds, as the explanation tells them ----

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// What the explanation must say of a round, from what the menu told of it.
std::string saidOf(const ReferenceStep& step) {
  const std::string element = std::to_string(step.element);
  switch (step.outcome) {
    case RoundOutcome::kCreated:
      return "creates the queue";
    case RoundOutcome::kAnsweredEmpty:
      return step.answer ? "says the queue is empty" : "says the queue is not empty";
    case RoundOutcome::kAnsweredFull:
      return step.answer ? "says the queue is full" : "says the queue is not full";
    case RoundOutcome::kInserted:
      return "inserts " + element + " into slot " + std::to_string(step.before.rear);
    case RoundOutcome::kRefusedFull:
      return "does not insert " + element;
    case RoundOutcome::kElementNotANumber:
      return "finds no element to read";
    case RoundOutcome::kRemoved:
      return "removes " + element + " from slot " + std::to_string(step.before.front);
    case RoundOutcome::kNothingToRemove:
      return "removes nothing";
    case RoundOutcome::kPrintedInOrder:
      return "prints the queue in order";
    case RoundOutcome::kPrintedArray:
      return "prints all five slots";
    case RoundOutcome::kChoiceNotANumber:
      return "says the choice is not a number";
    case RoundOutcome::kEndingChoice:
      return "ends the session on the choice " + std::to_string(step.choice);
    case RoundOutcome::kInputEnded:
      return "meets the end of input";
  }
  return "?";
}

TEST(ExplainedRounds, EachRoundIsTheOneTheMenuToldOf) {
  // One byte too many at the very end: every round is listed, the last as
  // the one that differs.
  std::vector<std::string> inputs = {"3\n-\n0\n3\n99999999999\n4\n4\n9\n",
                                     "3\n1\n3\n2\n3\n3\n3\n4\n3\n5\n2\n4\n3\n6\n5\n-1\n"};
  DIR* folder = opendir(TESTQUEUE_SESSIONS);
  ASSERT_NE(folder, nullptr);
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    // The size is checked first so that the subtraction can't wrap around on short names such as
    // "." and "..".
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".in") == 0)
      inputs.push_back(readFile(std::string(TESTQUEUE_SESSIONS) + "/" + name));
  }
  closedir(folder);
  for (const std::string& input : inputs) {
    SCOPED_TRACE(visible(input));
    const ReferenceRun run = runReference(input);
    // The added X lies behind everything the reference wrote, so no round before the last differs
    // and the explanation has to go through all of them.
    const std::string text = explainFailure(input, run, run.output + "X", "", false);
    std::istringstream lines(text);
    std::size_t round = 0;
    for (std::string line; std::getline(lines, line);) {
      // The number looked for goes up only after a matching line. A round that is missing or out
      // of order therefore stops the count, and the final comparison with the number of steps
      // fails.
      const std::string number = "  " + std::to_string(round + 1) + ". after ";
      if (line.compare(0, number.size(), number) != 0) continue;
      ASSERT_LT(round, run.steps.size());
      // The sentence is searched for from here on, so words earlier in the line, such as the
      // quoted input, can't satisfy the check.
      const std::size_t said = line.find("the reference ");
      ASSERT_NE(said, std::string::npos) << line;
      EXPECT_NE(line.find(saidOf(run.steps[round]), said), std::string::npos) << line;
      const int count = elementCount(run.steps[round].before);
      // The comma is part of the text searched for, so "1 element," can't be mistaken for a
      // plural; 0 takes the plural.
      EXPECT_NE(
          line.find("holding " + std::to_string(count) + (count == 1 ? " element," : " elements,")),
          std::string::npos)
          << line;
      ++round;
    }
    EXPECT_EQ(round, run.steps.size()) << text;
  }
}

// ---- Shrinking within its budget ----

// A program that takes 0.2 s a run and keeps elements in 16 bits: judged,
// and its session shrunk, well within two minutes, to a few lines.
TEST(ShrinkingBudget, ASlowProgramIsJudgedInTimeWithASmallCounterexample) {
  std::vector<Session> sessions = tourSessions();
  for (Session& session : randomSessions(20261224, 40)) sessions.push_back(std::move(session));
  JudgeSettings settings;
  settings.jobs = 8;
  const auto started = std::chrono::steady_clock::now();
  const auto verdicts =
      judgePrograms({student("fault_slow_sixteen_bit")}, sessions, planWith(true), settings);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(2));
  ASSERT_EQ(verdicts[0].verdict, Verdict::Fail) << verdicts[0].detail;
  ASSERT_TRUE(verdicts[0].counterexample.has_value());
  const Counterexample& example = *verdicts[0].counterexample;
  EXPECT_TRUE(example.shrunk);
  EXPECT_LE(linesOf(example.input).size(), 4U) << visible(example.input);
  // Its budget is the tries' CPU time, 10 s: a loaded machine may stretch
  // the wall-clock time that takes, within reason.
  EXPECT_LE(example.shrinkMilliseconds, 120000);
}

// A timeout shrinks too, to a session that still times out, and is
// explained as a timeout.
TEST(ShrinkingBudget, ATimeoutIsShrunkAndNamed) {
  JudgeSettings settings;
  settings.jobs = 8;
  settings.limits.cpuTime = std::chrono::milliseconds(300);
  settings.shrinkTime = std::chrono::seconds(30);
  const auto verdicts = judgePrograms({student("fault_hang_on_empty_order")}, tourSessions(),
                                      planWith(true), settings);
  ASSERT_EQ(verdicts[0].verdict, Verdict::Timeout) << verdicts[0].detail;
  ASSERT_TRUE(verdicts[0].counterexample.has_value());
  const Counterexample& example = *verdicts[0].counterexample;
  EXPECT_TRUE(example.shrunk);
  EXPECT_LE(linesOf(example.input).size(), 3U) << visible(example.input);
  EXPECT_NE(example.explanation.find("used 300 ms of CPU time"), std::string::npos)
      << example.explanation;
}

// A crash whose answers were still in a buffer is explained as a crash,
// on the shrunk session, round by round, with the hint to flush; no round
// is blamed for an answer that was only lost.
TEST(Explanation, ABufferedCrashIsShrunkAndNamed) {
  const ProgramVerdict& verdict = judgedStudent("fault_buffered_crash_on_remove");
  ASSERT_TRUE(verdict.counterexample.has_value()) << verdict.detail;
  const Counterexample& example = *verdict.counterexample;
  EXPECT_TRUE(example.shrunk);
  EXPECT_LE(linesOf(example.input).size(), 5U) << visible(example.input);
  const std::string& text = example.explanation;
  EXPECT_NE(text.find("Then: killed by SIGABRT."), std::string::npos) << text;
  // The line break is part of the text searched for, so wrapping the explanation differently
  // breaks this test.
  EXPECT_NE(text.find("held in a\nbuffer and lost"), std::string::npos) << text;
  EXPECT_EQ(text.find("your program writes nothing"), std::string::npos) << text;
  EXPECT_NE(text.find("the reference removes"), std::string::npos) << "every round is shown\n"
                                                                   << text;
}

// ---- Standard error ----

TEST(StandardError, FailsAProgramThatWritesToItAndIsQuoted) {
  const ProgramVerdict& verdict = judgedStudent("fault_debug_to_stderr");
  EXPECT_NE(verdict.detail.find("it writes to standard error"), std::string::npos)
      << verdict.detail;
  ASSERT_TRUE(verdict.counterexample.has_value());
  const std::string& text = verdict.counterexample->explanation;
  EXPECT_NE(text.find("your program writes to standard error"), std::string::npos) << text;
  EXPECT_NE(text.find("Its standard error began"), std::string::npos) << text;
  // Lines quoted from the program's standard error carry this bar in front, which sets them apart
  // from the judge's own words.
  EXPECT_NE(text.find("  | debug: choice "), std::string::npos) << text;
}

// The same program fails in the test above. That it passes here shows that writing to standard
// error is the only thing held against it on the tour.
TEST(StandardError, AllowedWhenTheTeacherSaysSo) {
  JudgeSettings settings;
  settings.allowStderr = true;
  const ProgramVerdict verdict = judgedOnTheTour("fault_debug_to_stderr", settings);
  EXPECT_EQ(verdictName(verdict.verdict), std::string("pass")) << verdict.detail;
}

TEST(StandardError, ACrashShowsWhatTheProgramSaidThere) {
  const ProgramVerdict& verdict = judgedStudent("fault_crash_on_remove");
  ASSERT_TRUE(verdict.counterexample.has_value());
  EXPECT_NE(verdict.counterexample->explanation.find("  | remove: giving up on slot "),
            std::string::npos)
      << verdict.counterexample->explanation;
}

TEST(Explanation, NamesTheStateAndWhatEachSideDid) {
  const ProgramVerdict& verdict = judgedStudent("fault_full_no_modulo");
  ASSERT_TRUE(verdict.counterexample.has_value());
  const std::string& text = verdict.counterexample->explanation;
  EXPECT_NE(
      text.find("with the queue holding 4 elements, front at slot 0 and rear at slot 4, "
                "the reference says the queue is full; your program says the queue is not full"),
      std::string::npos)
      << text;

  // The caret stands under the first byte where expected and actual part.
  std::istringstream rows(text);
  std::string row;
  std::string expected;
  std::string actual;
  // The two rows come before the row with the caret, so the latest of each is remembered until the
  // caret is found. Both labels are ten characters wide, which makes one column mean the same
  // place in both rows.
  while (std::getline(rows, row)) {
    if (row.find("expected: ") != std::string::npos) expected = row;
    if (row.find("actual:   ") != std::string::npos) actual = row;
    if (row.find("^ the first byte that differs") != std::string::npos) {
      const std::size_t column = row.find('^');
      // Both rows quote from the same column on.
      const std::size_t quote = expected.find('"');
      ASSERT_EQ(quote, actual.find('"'));
      // The caret must stand inside both rows, or reading the characters at its column further
      // down would go past their ends.
      ASSERT_LT(column, std::min(expected.size(), actual.size()));
      EXPECT_EQ(expected.substr(quote, column - quote), actual.substr(quote, column - quote));
      EXPECT_NE(expected[column], actual[column]);
    }
  }
  // Makes sure that the explanation had a row of expected output at all.
  EXPECT_FALSE(expected.empty());
}

// ---- The sessions ----

TEST(Sessions, DefaultOnesAskOnlyWhatEveryFaithfulProgramAnswersAlike) {
  // If one of these sessions could be answered in two right ways, the judge might fail a faithful
  // student, so each of them is checked and not a sample.
  for (const Session& session : defaultSessions())
    EXPECT_TRUE(fixedForEveryProgram(session.input))
        << session.name << ": " << visible(session.input);
}

TEST(Sessions, EveryStrictOneAsksWhatOnlyThisProgramDecides) {
  for (const Session& session : strictSessions(20261224, 50))
    EXPECT_FALSE(fixedForEveryProgram(session.input)) << session.name;
}

// What every faithful program reads alike, and what it reads its own way.
TEST(Sessions, FixedForEveryProgramWhereEveryNumberIsRead32Bit) {
  // The limits are tried from both sides: -2147483648 is the least 32-bit integer and still counts
  // as fixed, while 2147483648 is the first number too large. Only input that is really read
  // matters, so the huge number after the ending choice is harmless.
  const std::pair<const char*, bool> cases[] = {
      {"0\n3 000000000002147483647\n9\n", true},  // leading zeros are no digits of weight
      {"0\n3 -2147483648\n9\n", true},
      {"0\n3 x\n9\n", true},  // a letter stops every reader alike
      {"0\n3 2147483648\n9\n", false},
      {"0\n3 -\n9\n", false},         // a sign alone
      {"0\n9\n99999999999\n", true},  // never read: the session ended
      {"1\n0\n9\n", false},           // a choice before the first create
      {"0\n3 1\n", false},            // no ending choice
  };
  for (const auto& [input, fixed] : cases)
    EXPECT_EQ(fixedForEveryProgram(input), fixed) << visible(input);
}

TEST(Sessions, TheSameSeedGivesTheSameSessions) {
  const auto first = randomSessions(7, 30);
  const auto again = randomSessions(7, 30);
  const auto other = randomSessions(8, 30);
  int same = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].input, again[i].input);
    // The comparison adds 1 for each position where both seeds give the same session. A chance
    // match or two is allowed; three or more out of 30 would mean that the seed hardly matters.
    same += first[i].input == other[i].input;
  }
  EXPECT_LT(same, 3);
}

TEST(Coverage, TheTourReachesEveryStateAnswerAndPrintout) {
  Coverage coverage;
  for (const Session& session : tourSessions()) coverage.add(runReference(session.input));
  // Compared with an empty list instead of asking empty(), so that a failure prints the sentences
  // for what the tour misses.
  EXPECT_EQ(coverage.missing(), std::vector<std::string>{});
  // Each front with each count, and both printouts in each.
  EXPECT_EQ(coverage.reached().size(), menuAnswers().size() + 5 + 3 * 25);
}

TEST(Coverage, SaysWhatATeachersSessionsNeverTry) {
  Coverage coverage;
  // Two inserts, one removal and one printout in order: the queue is never full, nothing is
  // removed from an empty one, and choice 6 is not used. All 25 states are therefore missing for
  // the array, told as one named state and 24 more.
  coverage.add(runReference("0\n3 1\n3 2\n4\n5\n9\n"));
  const std::vector<std::string> missing = coverage.missing();
  const auto says = [&](const std::string& sentence) {
    return std::find(missing.begin(), missing.end(), sentence) != missing.end();
  };
  EXPECT_TRUE(says("your sessions never insert into a full queue"));
  EXPECT_TRUE(says("your sessions never remove from an empty queue"));
  EXPECT_TRUE(says("your sessions never give a choice that is not a number"));
  EXPECT_TRUE(
      says("your sessions never print the array (6) at front 0 with 0 elements, nor in 24 "
           "more states"));
  EXPECT_FALSE(says("your sessions never give the answer \"... klhsh DhmiourgiaOura\\n\""));
  // A quoted answer shows its line end as \n, on one line.
  EXPECT_TRUE(says("your sessions never give the answer \"... gemath\\n\""));
  for (const std::string& sentence : missing)
    EXPECT_EQ(sentence.find('\n'), std::string::npos) << sentence;
}

// ---- Shrinking, on its own ----

struct ShrinkCase {
  const char* name;
  const char* body;
  // Stands in for running a program: true while the session it is given still fails. No process is
  // started, so these cases test the search alone.
  std::function<bool(const std::string&)> fails;
  // The body only; the test adds the ending choice, which is handed to the shrinker separately.
  const char* smallest;
};

// A case is named by its name in a failure, not by its bytes.
void PrintTo(const ShrinkCase& c, std::ostream* out) { *out << c.name; }

class Shrinking : public testing::TestWithParam<ShrinkCase> {};

TEST_P(Shrinking, EndsAtTheSmallestSession) {
  const Shrunk shrunk = shrinkSession(GetParam().body, "9\n", GetParam().fails);
  EXPECT_EQ(shrunk.input, std::string(GetParam().smallest) + "9\n");
  // Complete means that the search ended by itself and didn't stop for lack of budget, so the
  // result can't be made smaller by the steps the shrinker knows.
  EXPECT_TRUE(shrunk.complete);
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A number that must stay above 32767 to fail, found by halving the span
// between what passes and what fails: a few dozen tries, not one for each
// step down from 40837.
TEST(ShrinkingNumbers, HalveTheSpanToTheLeastThatFails) {
  const auto beyond16Bits = [](const std::string& s) {
    const std::size_t at = s.find("3 ");
    return at != std::string::npos && std::stoll(s.substr(at + 2)) > 32767;
  };
  const Shrunk shrunk = shrinkSession("0\n3 40837\n", "9\n", beyond16Bits);
  EXPECT_EQ(shrunk.input, "3 32768\n9\n");
  EXPECT_LE(shrunk.tries, 60U);
  EXPECT_TRUE(shrunk.complete);
}

TEST(ShrinkingBudget, StopsWhenItsTimeRunsOutAndSaysSo) {
  // Fails while a line of 1 is left: some twenty tries to find that.
  const auto slowlyFails = [](const std::string& s) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return has(s, "1\n");
  };
  std::string body;
  for (int i = 0; i < 400; ++i) body += "1\n";
  const auto started = std::chrono::steady_clock::now();
  const Shrunk shrunk = shrinkSession(body, "9\n", slowlyFails,
                                      {4000, std::chrono::milliseconds(200), nullptr, nullptr});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_FALSE(shrunk.complete);
}

// The predicates ask for very little, so lines a real session would need, such as the create,
// disappear as well. In the second case "3   77" loses its spaces and one 7 and ends as "37". When
// everything may go, the body ends up empty and only the ending choice is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, Shrinking,
    testing::Values(
        ShrinkCase{"TwoLinesFarApart", "0\n1\n3 5\n2\n6\n4\n5\n6\n1\n",
                   [](const std::string& s) { return has(s, "3 5\n") && has(s, "4\n"); },
                   "3 5\n4\n"},
        ShrinkCase{"CharactersOfALine", "0\n3   77\n",
                   [](const std::string& s) { return s[0] == '3' && has(s, "7"); }, "37\n"},
        ShrinkCase{"NumbersBecomeSmaller", "0\n3 123456\n",
                   [](const std::string& s) {
                     const std::size_t at = s.find("3 ");
                     // atoi stops at the end of the number, so the lines behind it don't matter.
                     // 100 still fails and 99 doesn't, which makes 100 the least number the search
                     // can reach.
                     return at != std::string::npos && std::atoi(s.c_str() + at + 2) >= 100;
                   },
                   "3 100\n"},
        // A line of other white space is a line with content, kept whole.
        ShrinkCase{"OtherWhiteSpaceIsContent", "1\n\r\n\t\v\f\n2\n",
                   [](const std::string& s) { return has(s, "\r") && has(s, "\f"); }, "\r\n\f\n"},
        ShrinkCase{"NothingLeftToDrop", "1\n", [](const std::string&) { return true; }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Faithful programs the judge must not fail ----

TEST(FaithfulPrograms, ASlowOneWithinTheTimeoutPasses) {
  JudgeSettings settings;
  settings.jobs = 4;
  std::vector<Session> sessions = tourSessions();
  for (Session& session : randomSessions(1, 7)) sessions.push_back(std::move(session));
  const auto verdicts = judgePrograms({student("ok_slow")}, sessions, planWith(true), settings);
  EXPECT_EQ(verdictName(verdicts[0].verdict), std::string("pass")) << verdicts[0].detail;
}

// 10 MB of input with 50 MB of answers, to a program that reads it all
// before it writes a byte: the judge feeds and reads at once.
TEST(FaithfulPrograms, AHugeSessionNeitherSideWaitsOnTheOther) {
  std::string input = "0\n3 5\n";
  while (input.size() < 4'400'000) input += "6\n";
  input += std::string(10'000'000 - input.size() - 2, ' ') + "9\n";
  const ReferenceRun reference = runReference(input);
  ASSERT_GT(reference.output.size(), 50'000'000U);
  JudgeSettings settings;
  settings.jobs = 2;
  settings.limits.cpuTime = std::chrono::seconds(60);
  const std::vector<Session> sessions = {{"huge", SessionKind::Teacher, input}};
  const auto verdicts = judgePrograms({student("ok_reads_all_first"), student("faithful")},
                                      sessions, planWith(true), settings);
  for (const ProgramVerdict& verdict : verdicts)
    EXPECT_EQ(verdictName(verdict.verdict), std::string("pass"))
        << verdict.program << ": " << verdict.detail;
}

// A program that leaves without reading its input makes the judge's writes
// fail; that must not end the judge by SIGPIPE, which this test binary,
// unlike the judge's own main, leaves at its default.
TEST(FaithfulPrograms, OneThatReadsNothingCannotKillTheJudge) {
  // The padding makes the input far larger than a pipe holds by default on Linux, so the judge is
  // still writing when the program has gone.
  const std::vector<Session> sessions = {
      {"long", SessionKind::Teacher, std::string(1 << 20, ' ') + "9\n"}};
  JudgeSettings settings;
  settings.shrink = false;
  // Run with and without the sandbox, so that the judge is seen to survive the broken pipe under
  // both plans. The program writes no prompt, so the verdict is an ordinary fail.
  for (const bool sandboxed : {false, true}) {
    const auto verdicts = judgePrograms({"/bin/true"}, sessions, planWith(sandboxed), settings);
    EXPECT_EQ(verdictName(verdicts[0].verdict), std::string("fail")) << verdicts[0].detail;
  }
}

// A program written word for word from the exercise passes by default and
// fails only the strict sessions, which ask what this program decided.
TEST(FaithfulPrograms, FailsStrictOnlyWhereThisProgramDecides) {
  std::vector<Session> sessions = defaultSessions();
  const std::size_t defaults = sessions.size();
  // The strict sessions go behind the default ones, so the index of the failed session tells the
  // two apart: anything below the number of default sessions would mean that a faithful program
  // failed one of those.
  for (Session& session : strictSessions(20261224, 100)) sessions.push_back(std::move(session));
  JudgeSettings settings;
  settings.jobs = 8;
  const auto verdicts = judgePrograms({student("faithful")}, sessions, planWith(true), settings);
  EXPECT_NE(verdicts[0].verdict, Verdict::Pass);
  EXPECT_GE(verdicts[0].failedSession, defaults);
  ASSERT_TRUE(verdicts[0].counterexample.has_value());
  EXPECT_EQ(verdicts[0].counterexample->kind, SessionKind::Strict);
}

// ---- The reports render the record, and run nothing ----

// The held slots of each queue a report draws, beside how many elements its
// label says it holds.
std::vector<std::pair<int, int>> heldAndCounted(const std::string& html) {
  std::vector<std::pair<int, int>> queues;
  for (std::size_t at = html.find("<ol class=\"slots\""); at != std::string::npos;
       at = html.find("<ol class=\"slots\"", at + 1)) {
    const std::size_t label = html.find(" element", at);
    const std::size_t number = html.rfind(", ", label) + 2;
    const int counted = std::stoi(html.substr(number, label - number));
    const std::string slots = html.substr(at, html.find("</ol>", at) - at);
    int held = 0;
    for (std::size_t h = slots.find("class=\"held\""); h != std::string::npos;
         h = slots.find("class=\"held\"", h + 1))
      ++held;
    queues.emplace_back(held, counted);
  }
  return queues;
}

// A queue whose front has moved on from slot 0, drawn round by round: only
// the slots from front on, as many as it holds, are held, and the link
// opens the page at the round where the program goes wrong.
TEST(DrawnSession, HoldsTheSlotsFromFrontOnAndLinksToTheRoundCharged) {
  Counterexample example;
  example.input = "0\n3\n1\n3\n2\n3\n3\n4\n4\n3\n4\n3\n5\n5\n9\n";
  const ReferenceRun reference = runReference(example.input);
  example.expected = reference.output;
  example.actual = reference.output;
  example.actual[example.actual.rfind('-')] = '+';  // the last printout's last dash
  keepReference(example, reference, false);
  example.step = example.difference.step;
  ASSERT_EQ(example.step, 10U);  // the second printout
  std::ostringstream html;
  drawSession(html, example, Feedback::kFull);
  const auto queues = heldAndCounted(html.str());
  ASSERT_EQ(queues.size(), example.step);
  for (const auto& [held, counted] : queues) EXPECT_EQ(held, counted) << html.str();
  const std::string link = "#step=" + std::to_string(example.step) + "&amp;input=";
  EXPECT_NE(html.str().find(link), std::string::npos) << html.str();
  EXPECT_NE(html.str().find("data-round=\"" + std::to_string(example.step) + "\""),
            std::string::npos);
  EXPECT_EQ(html.str().find("data-round=\"" + std::to_string(example.step + 1) + "\""),
            std::string::npos);
}

// Judging makes every report's record; writing the reports then starts no
// process and runs the reference no more.
TEST(Rendering, ReportsStartNoProcessAndRunNothing) {
  JudgeSettings settings;
  settings.score = true;
  settings.jobs = 4;
  std::vector<Submission> students;
  for (const char* name : {"faithful", "fault_full_no_modulo", "fault_front_wraps_to_one"})
    students.push_back({name, student(name), "", "", Making::kAsHandedIn, false});
  students.push_back({"nobody", "", "no program", "", Making::kAsHandedIn, false});
  std::vector<Session> sessions = tourSessions();
  for (Session& session : randomSessions(7, 60)) sessions.push_back(std::move(session));
  JudgeSummary summary;
  ClassJudged judged = judgeSubmissions(students, sessions, planWith(true), settings);
  summary.verdicts = std::move(judged.verdicts);
  summary.groups = std::move(judged.groups);
  summary.sessionCount = sessions.size();
  summary.kinds = kindsOf(sessions);
  ASSERT_EQ(summary.verdicts.size(), 4U);
  ASSERT_FALSE(summary.groups.empty());

  const std::uint64_t forks = childrenForked(), runs = referenceRuns();
  std::ostringstream text, json, junit, gradebook, overview, pages;
  writeHumanReport(text, summary, false);
  writeJsonReport(json, summary);
  writeJunitReport(junit, summary);
  writeGradebook(gradebook, summary);
  for (const ProgramVerdict& verdict : summary.verdicts)
    writeStudentReport(pages, verdict, Feedback::kFull);
  writeClassOverview(overview, summary, {"a.html", "b.html", "c.html", "d.html"});
  EXPECT_EQ(childrenForked(), forks);
  EXPECT_EQ(referenceRuns(), runs);
  // And they drew what was judged: the faulty students' sessions, round by round.
  EXPECT_NE(pages.str().find("data-round"), std::string::npos);
  EXPECT_NE(overview.str().find("data-round"), std::string::npos);
  EXPECT_NE(text.str().find("fault_full_no_modulo"), std::string::npos);
}

}  // namespace

// The flag is checked before anything else. Without that, a runner started by the judge would run
// the whole test suite again, and its tests would start runners of their own.
int main(int argc, char** argv) {
  // The judge starts its runners as this very binary.
  if (argc > 1 && std::strcmp(argv[1], kRunnerFlag) == 0) return runnerMain(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
