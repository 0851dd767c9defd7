#include "reports/Merge.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>

#include "Quoting.h"
#include "WholeFile.h"
#include "class/Groups.h"
#include "reports/Json.h"

namespace {

template <typename Named>
Named byName(const std::string& name, int count, const char* (*nameOf)(Named), const char* what) {
  for (int i = 0; i < count; ++i)
    if (name == nameOf(static_cast<Named>(i))) return static_cast<Named>(i);
  throw std::runtime_error(std::string("no ") + what + " is called " + name);
}

long long integer(const JsonValue& value) { return static_cast<long long>(value.asNumber()); }

std::optional<Counterexample> counterexampleFrom(const JsonValue& value) {
  if (value.isNull()) return std::nullopt;
  Counterexample c;
  c.session = value["session"].asString();
  c.kind = byName<SessionKind>(value["kind"].asString(), 4, kindName, "kind of session");
  c.input = value["input"].asString();
  c.expected = value["expected"].asString();
  c.actual = value["actual"].asString();
  c.errors = value["errors"].asString();
  c.expectedStatus = static_cast<int>(integer(value["expected_status"]));
  if (!value["actual_status"].isNull())
    c.actualStatus = static_cast<int>(integer(value["actual_status"]));
  c.step = static_cast<std::size_t>(integer(value["step"]));
  c.shrunk = value["shrunk"].asBool();
  c.minimal = value["minimal"].asBool();
  c.shrinkTries = static_cast<std::size_t>(integer(value["shrink_tries"]));
  c.shrinkMilliseconds = integer(value["shrink_ms"]);
  c.explanation = value["explanation"].asString();
  c.found = value["found"].asString();
  if (const JsonValue* mistake = value.find("mistake")) {
    c.mistake.round = static_cast<std::size_t>(integer((*mistake)["round"]));
    c.mistake.reason =
        byName<ChargeReason>((*mistake)["how"].asString(), static_cast<int>(ChargeReason::kEnd) + 1,
                             reasonName, "way of charging");
    c.mistake.probe = (*mistake)["probe"].asString();
    c.mistake.expected = (*mistake)["expected"].asString();
    c.mistake.actual = (*mistake)["actual"].asString();
  }
  return c;
}

// A group read back; its name is made again from its session, not taken
// from the report.
MistakeGroup groupFrom(const JsonValue& value) {
  MistakeGroup group;
  group.behaviour = byName<Behaviour>(value["behaviour"].asString(),
                                      static_cast<int>(kBehaviourCount), behaviourId, "behaviour");
  for (const JsonValue& student : value["students"].asArray())
    group.students.push_back(student.asString());
  if (group.students.empty()) throw std::runtime_error("a group of mistakes has no student");
  const std::optional<Counterexample> session = counterexampleFrom(value["session"]);
  if (!session) throw std::runtime_error("a group of mistakes has no session");
  group.session = *session;
  group.name = groupName(group.behaviour, group.session);
  return group;
}

ProgramVerdict verdictFrom(const JsonValue& value) {
  ProgramVerdict v;
  v.program = value["program"].asString();
  v.name = value["name"].asString();
  v.verdict = byName<Verdict>(value["verdict"].asString(),
                              static_cast<int>(Verdict::CompileError) + 1, verdictName, "verdict");
  v.sessionsRun = static_cast<std::size_t>(integer(value["sessions"]));
  v.detail = value["detail"].asString();
  if (!value["failed_session"].isNull()) v.failedSessionName = value["failed_session"].asString();
  v.compileErrors = value["compile_errors"].asString();
  if (const JsonValue* warnings = value.find("compile_warnings"))
    v.compileWarnings = warnings->asString();
  v.cpuMilliseconds = integer(value["cpu_ms"]);
  if (const JsonValue* leftOut = value.find("sessions_left_out"))
    v.sessionsLeftOut = static_cast<std::size_t>(integer(*leftOut));
  v.wallMilliseconds = integer(value["wall_ms"]);
  v.maxResidentKib = integer(value["max_rss_kib"]);
  v.counterexample = counterexampleFrom(value["counterexample"]);
  v.scored = value.find("behaviours") != nullptr;
  if (v.scored) {
    v.score = value["score"].asNumber();
    v.maxScore = value["max_score"].asNumber();
    for (const JsonValue& item : value["behaviours"].asArray()) {
      const auto found = behaviourNamed(item["id"].asString());
      if (!found) throw std::runtime_error("no behaviour is called " + item["id"].asString());
      BehaviourResult& result = v.behaviours[static_cast<std::size_t>(*found)];
      result.passed = item["passed"].asBool();
      result.weight = item["weight"].asNumber();
      result.sessions = static_cast<std::size_t>(integer(item["sessions"]));
      result.failed = static_cast<std::size_t>(integer(item["failed"]));
      result.counterexample = counterexampleFrom(item["counterexample"]);
    }
  }
  return v;
}

// Each counterexample read back gets the reference's run that the reports
// draw, as judging gives it.
void keepReferences(JudgeSummary& summary) {
  const auto keep = [&](std::optional<Counterexample>& example) {
    if (example) keepReference(*example, runReference(example->input), summary.strict);
  };
  for (ProgramVerdict& verdict : summary.verdicts) {
    keep(verdict.counterexample);
    for (BehaviourResult& result : verdict.behaviours) keep(result.counterexample);
  }
  for (MistakeGroup& group : summary.groups)
    keepReference(group.session, runReference(group.session.input), summary.strict);
}

}  // namespace

JudgeSummary readJsonReport(const std::string& path) {
  const std::string text = readWholeFile(path);
  try {
    const JsonValue report = parseJson(text);
    if (report["judge"].asString() != "testqueue-judge")
      throw std::runtime_error("it is not a testqueue-judge report");
    JudgeSummary summary;
    summary.seed = report["seed"].asUnsigned();
    summary.strict = report["strict"].asBool();
    summary.sandbox = report["sandbox"].asString();
    if (const JsonValue* limits = report.find("limits")) {
      summary.cpuLimitMilliseconds = integer((*limits)["cpu_ms"]);
      summary.wallLimitMilliseconds = integer((*limits)["wall_ms"]);
      summary.programLimitMilliseconds = integer((*limits)["program_ms"]);
      summary.wholeRunLimits = (*limits)["whole_run"].asBool();
    }
    summary.sessionCount = static_cast<std::size_t>(integer(report["session_count"]));
    for (const JsonValue& kind : report["session_kinds"].asArray())
      summary.kinds.emplace_back(
          byName<SessionKind>(kind["kind"].asString(), 4, kindName, "kind of session"),
          static_cast<std::size_t>(integer(kind["sessions"])));
    for (const JsonValue& program : report["programs"].asArray())
      summary.verdicts.push_back(verdictFrom(program));
    if (const JsonValue* groups = report.find("groups"))
      for (const JsonValue& group : groups->asArray()) summary.groups.push_back(groupFrom(group));
    for (const JsonValue& miss : report["teacher_sessions_miss"].asArray())
      summary.teacherMisses.push_back(miss.asString());
    if (const JsonValue* shard = report.find("shard")) {
      summary.shard = shard->asString();
      for (const JsonValue& name : report["class_students"].asArray())
        summary.classStudents.push_back(name.asString());
    }
    if (const JsonValue* hidden = report.find("hidden_entries"))
      for (const JsonValue& entry : hidden->asArray())
        summary.hiddenEntries.push_back(entry.asString());
    keepReferences(summary);
    return summary;
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(path + ": " + error.what());
  }
}

namespace {

// A shard's "I/N" as its two numbers; nothing when it is not one.
std::optional<std::pair<long, long>> shardNumbers(const std::string& shard) {
  const std::size_t slash = shard.find('/');
  char* end = nullptr;
  const long index = std::strtol(shard.c_str(), &end, 10);
  if (slash == std::string::npos || end != shard.c_str() + slash) return std::nullopt;
  const long count = std::strtol(shard.c_str() + slash + 1, &end, 10);
  if (*end != '\0' || index < 1 || count < index) return std::nullopt;
  return std::make_pair(index, count);
}

// Shards of one class, each once and none missing, when the reports are a
// class's; reports of programs named, when none is.
void checkShards(const std::vector<JudgeSummary>& reports) {
  const JudgeSummary& first = reports.front();
  for (const JudgeSummary& report : reports)
    if (report.shard.empty() != first.shard.empty())
      throw std::runtime_error(
          "the reports are not of one run: some judge a --class and some do not");
  if (first.shard.empty()) return;
  const auto part = shardNumbers(first.shard);
  if (!part) throw std::runtime_error("a report's shard is not I/N: " + visibleText(first.shard));
  std::vector<bool> seen(static_cast<std::size_t>(part->second) + 1, false);
  for (const JudgeSummary& report : reports) {
    const auto numbers = shardNumbers(report.shard);
    if (!numbers || numbers->second != part->second)
      throw std::runtime_error("the reports are not shards of one split: " +
                               visibleText(first.shard) + " and " + visibleText(report.shard));
    if (report.classStudents != first.classStudents)
      throw std::runtime_error("the shards " + first.shard + " and " + report.shard +
                               " are of different classes: their students differ");
    if (seen[static_cast<std::size_t>(numbers->first)])
      throw std::runtime_error("shard " + report.shard + " is given twice");
    seen[static_cast<std::size_t>(numbers->first)] = true;
  }
  for (long index = 1; index <= part->second; ++index)
    if (!seen[static_cast<std::size_t>(index)])
      throw std::runtime_error("shard " + std::to_string(index) + "/" +
                               std::to_string(part->second) + " is missing");
}

}  // namespace

JudgeSummary mergeReports(const std::vector<JudgeSummary>& reports) {
  checkShards(reports);
  JudgeSummary merged = reports.front();
  if (!merged.shard.empty()) merged.shard = "1/1";
  merged.verdicts.clear();
  std::set<std::string> names;
  for (const JudgeSummary& report : reports) {
    if (report.seed != merged.seed || report.strict != merged.strict ||
        report.sessionCount != merged.sessionCount || report.kinds != merged.kinds ||
        report.cpuLimitMilliseconds != merged.cpuLimitMilliseconds ||
        report.wallLimitMilliseconds != merged.wallLimitMilliseconds ||
        report.programLimitMilliseconds != merged.programLimitMilliseconds)
      throw std::runtime_error(
          "the reports are not of one run: their seeds, --strict, sessions or limits differ");
    if (report.sandbox != merged.sandbox) merged.sandbox = "limits-only";  // the weaker one
    merged.wholeRunLimits = merged.wholeRunLimits && report.wholeRunLimits;
    for (const ProgramVerdict& verdict : report.verdicts) {
      if (!merged.verdicts.empty() && verdict.scored != merged.verdicts.front().scored)
        throw std::runtime_error("some reports mark behaviours (--score) and some do not");
      // One mark a student: a shard given twice, or a student in two, would
      // give two rows, and perhaps two marks.
      if (!names.insert(verdict.name).second)
        throw std::runtime_error("the reports judge \"" + visibleText(verdict.name) +
                                 "\" twice: a report given twice, or a student in two shards");
      merged.verdicts.push_back(verdict);
    }
  }
  std::vector<std::vector<MistakeGroup>> groups;
  groups.reserve(reports.size());
  for (const JudgeSummary& report : reports) groups.push_back(report.groups);
  merged.groups = mergeGroups(groups);
  std::stable_sort(
      merged.verdicts.begin(), merged.verdicts.end(),
      [](const ProgramVerdict& a, const ProgramVerdict& b) { return a.name < b.name; });
  return merged;
}
