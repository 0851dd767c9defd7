// The JSON reports: the judge's own (its schema is in docs/) and
// Gradescope's results.json, each built as a JSON value and written whole.

#include "Quoting.h"
#include "reports/Json.h"
#include "reports/Report.h"

namespace {

Json mistakeJson(const Mistake& mistake) {
  return {{"round", mistake.round},
          {"how", reasonName(mistake.reason)},
          {"probe", jsonBytes(mistake.probe)},
          {"expected", jsonBytes(mistake.expected)},
          {"actual", jsonBytes(mistake.actual)}};
}

Json counterexampleJson(const std::optional<Counterexample>& example) {
  if (!example) return nullptr;
  const Counterexample& c = *example;
  return {{"session", jsonBytes(c.session)},
          {"kind", kindName(c.kind)},
          {"input", jsonBytes(c.input)},
          {"expected", jsonBytes(c.expected)},
          {"actual", jsonBytes(c.actual)},
          {"errors", jsonBytes(c.errors)},
          {"expected_status", c.expectedStatus},
          {"actual_status", c.actualStatus ? Json(*c.actualStatus) : Json(nullptr)},
          {"step", c.step},
          {"shrunk", c.shrunk},
          {"minimal", c.minimal},
          {"shrink_tries", c.shrinkTries},
          {"shrink_ms", c.shrinkMilliseconds},
          {"explanation", jsonBytes(c.explanation)},
          {"found", jsonBytes(c.found)},
          {"mistake", mistakeJson(c.mistake)}};
}

Json groupJson(const MistakeGroup& group) {
  Json students = Json::array();
  for (const std::string& student : group.students) students.push_back(jsonBytes(student));
  return {{"behaviour", behaviourId(group.behaviour)},
          {"name", jsonBytes(group.name)},
          {"students", std::move(students)},
          {"round", group.session.mistake.round},
          {"expected", jsonBytes(group.session.mistake.expected)},
          {"actual", jsonBytes(group.session.mistake.actual)},
          {"session", counterexampleJson(group.session)}};
}

Json behavioursJson(const ProgramVerdict& v) {
  Json behaviours = Json::array();
  for (std::size_t b = 0; b < kBehaviourCount; ++b) {
    const BehaviourResult& result = v.behaviours[b];
    behaviours.push_back({{"id", behaviourId(static_cast<Behaviour>(b))},
                          {"passed", result.passed},
                          {"weight", jsonScore(result.weight)},
                          {"sessions", result.sessions},
                          {"failed", result.failed},
                          {"counterexample", counterexampleJson(result.counterexample)}});
  }
  return behaviours;
}

Json programJson(const ProgramVerdict& v) {
  Json program = {{"program", jsonBytes(v.program)},
                  {"name", jsonBytes(v.name)},
                  {"verdict", verdictName(v.verdict)},
                  {"sessions", v.sessionsRun},
                  {"sessions_left_out", v.sessionsLeftOut},
                  {"detail", jsonBytes(v.detail)},
                  {"failed_session",
                   v.failedSessionName.empty() ? Json(nullptr) : jsonBytes(v.failedSessionName)},
                  {"compile_errors", jsonBytes(v.compileErrors)},
                  {"compile_warnings", jsonBytes(v.compileWarnings)},
                  {"cpu_ms", v.cpuMilliseconds},
                  {"wall_ms", v.wallMilliseconds},
                  {"max_rss_kib", v.maxResidentKib}};
  if (v.scored) {
    program["score"] = jsonScore(v.score);
    program["max_score"] = jsonScore(v.maxScore);
    program["behaviours"] = behavioursJson(v);
  }
  program["counterexample"] = counterexampleJson(v.counterexample);
  return program;
}

// What one behaviour's Gradescope test says to the student.
std::string gradescopeTestOutput(const ProgramVerdict& v, std::size_t b, Feedback feedback) {
  const BehaviourResult& result = v.behaviours[b];
  std::string text = std::string("It ") + behaviourMeaning(static_cast<Behaviour>(b)) + ".\n";
  if (neverRan(v)) return text + "Not tried: the program did not run.\n";
  if (!result.passed)
    return text + "It fails in " + std::to_string(result.failed) + " of " +
           std::to_string(result.sessions) + " sessions.\n" +
           (result.counterexample ? failureFeedback(*result.counterexample, feedback) : "");
  return text + "It passes all " + std::to_string(result.sessions) + " sessions that try it.\n";
}

}  // namespace

void writeJsonReport(std::ostream& out, const JudgeSummary& summary) {
  Json kinds = Json::array();
  for (const auto& [kind, size] : summary.kinds)
    kinds.push_back({{"kind", kindName(kind)}, {"sessions", size}});
  Json programs = Json::array();
  for (const ProgramVerdict& v : summary.verdicts) programs.push_back(programJson(v));
  Json groups = Json::array();
  for (const MistakeGroup& group : summary.groups) groups.push_back(groupJson(group));
  Json misses = Json::array();
  for (const std::string& miss : summary.teacherMisses) misses.push_back(jsonBytes(miss));
  Json hidden = Json::array();
  for (const std::string& entry : summary.hiddenEntries) hidden.push_back(jsonBytes(entry));
  Json report = {{"judge", "testqueue-judge"},
                 {"version", TESTQUEUE_VERSION},
                 {"seed", summary.seed},
                 {"strict", summary.strict},
                 {"sandbox", jsonBytes(summary.sandbox)},
                 {"limits",
                  {{"cpu_ms", summary.cpuLimitMilliseconds},
                   {"wall_ms", summary.wallLimitMilliseconds},
                   {"program_ms", summary.programLimitMilliseconds},
                   {"whole_run", summary.wholeRunLimits}}},
                 {"session_count", summary.sessionCount},
                 {"session_kinds", std::move(kinds)},
                 {"programs", std::move(programs)},
                 {"groups", std::move(groups)},
                 {"teacher_sessions_miss", std::move(misses)},
                 {"hidden_entries", std::move(hidden)}};
  if (!summary.shard.empty()) {
    Json students = Json::array();
    for (const std::string& name : summary.classStudents) students.push_back(jsonBytes(name));
    report["shard"] = summary.shard;
    report["class_students"] = std::move(students);
  }
  out << jsonText(report);
}

void writeGradescopeResults(std::ostream& out, const JudgeSummary& summary) {
  const ProgramVerdict& v = summary.verdicts.front();
  std::string output =
      std::string("Verdict: ") + verdictName(v.verdict) + ", score " + scoreOf(v) + ".\n";
  if (!v.detail.empty() && v.verdict != Verdict::Pass) output += visibleText(v.detail) + "\n";
  if (!v.compileErrors.empty()) output += "The compiler said:\n" + quotedLines(v.compileErrors);
  Json tests = Json::array();
  for (std::size_t b = 0; b < kBehaviourCount; ++b) {
    const BehaviourResult& result = v.behaviours[b];
    if (result.sessions == 0) continue;
    tests.push_back({{"name", behaviourId(static_cast<Behaviour>(b))},
                     {"score", jsonScore(result.mark())},
                     {"max_score", jsonScore(result.weight)},
                     {"status", result.passed ? "passed" : "failed"},
                     {"visibility", summary.testVisibility},
                     {"output", jsonBytes(gradescopeTestOutput(v, b, summary.feedback))}});
  }
  out << jsonText({{"score", jsonScore(v.score)},
                   {"output", jsonBytes(output)},
                   {"visibility", "visible"},
                   {"tests", std::move(tests)}});
}
