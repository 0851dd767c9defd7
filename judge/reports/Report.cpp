#include "reports/Report.h"

#include <algorithm>
#include <map>
#include <optional>

#include "Quoting.h"

namespace {

const char* paint(Verdict verdict) { return verdict == Verdict::Pass ? "\033[32m" : "\033[1;31m"; }

// Text for XML: markup escaped; any byte outside printable ASCII but the
// line end becomes '?' (the explanations have none, names may).
std::string xmlText(const std::string& text) { return xmlEscaped(visible(text)); }

std::string shrinkNote(const Counterexample& example) {
  return example.shrunk ? " (shrunk in " + std::to_string(example.shrinkTries) + " tries, " +
                              std::to_string(example.shrinkMilliseconds) + " ms" +
                              (example.minimal ? ")" : "; the time for shrinking ran out)")
                        : " (not shrunk)";
}

// "fails full-test (it tests whether ...) in 6 of 51 sessions"
std::string failsIn(Behaviour behaviour, const BehaviourResult& result) {
  return std::string("fails ") + behaviourId(behaviour) + " (it " + behaviourMeaning(behaviour) +
         ") in " + std::to_string(result.failed) + " of " + std::to_string(result.sessions) +
         " sessions";
}

// The mistakes students share, largest first: each one's name, how many
// make it, and who.
void writeHumanGroups(std::ostream& out, const std::vector<MistakeGroup>& groups) {
  if (groups.empty()) return;
  out << "\nMistakes the class makes, largest first:\n";
  for (const MistakeGroup& group : groups) {
    const std::size_t size = group.students.size();
    out << "  " << size << (size == 1 ? " student:  " : " students: ") << group.name << "\n    ";
    const char* separator = "";
    for (const std::string& student : group.students) {
      out << separator << visibleText(student);
      separator = ", ";
    }
    out << "\n";
  }
}

}  // namespace

bool neverRan(const ProgramVerdict& v) {
  return v.verdict == Verdict::Error || v.verdict == Verdict::CompileError;
}

std::string scoreOf(const ProgramVerdict& v) {
  return formatScore(v.score) + "/" + formatScore(v.maxScore);
}

std::vector<std::pair<SessionKind, std::size_t>> kindsOf(const std::vector<Session>& sessions) {
  std::vector<std::pair<SessionKind, std::size_t>> kinds;
  for (const Session& session : sessions) {
    if (kinds.empty() || kinds.back().first != session.kind) kinds.emplace_back(session.kind, 0);
    ++kinds.back().second;
  }
  return kinds;
}

std::string failedBehaviours(const ProgramVerdict& verdict) {
  std::string ids;
  for (std::size_t b = 0; b < kBehaviourCount; ++b)
    if (verdict.behaviours[b].sessions > 0 && !verdict.behaviours[b].passed)
      ids += (ids.empty() ? "" : " ") + std::string(behaviourId(static_cast<Behaviour>(b)));
  return ids;
}

std::string errorsQuoted(const Counterexample& example) {
  if (example.errors.empty()) return "";
  return "What your program wrote to standard error (its first " +
         std::to_string(kErrorLinesShown) + " lines at most):\n" +
         quotedLines(example.errors, kErrorLinesShown);
}

std::string failureFeedback(const Counterexample& example, Feedback feedback) {
  // The program's own words on standard error are the student's: shown at
  // every level (the full explanation quotes them already).
  if (feedback == Feedback::kFull) return example.explanation;
  return failureShown(example, feedback) + errorsQuoted(example);
}

std::string failureShown(const Counterexample& example, Feedback feedback) {
  switch (feedback) {
    case Feedback::kFull:
      return example.explanation;
    case Feedback::kActual: {
      std::string text = "A session that shows it, line by line:\n" + quotedLines(example.input);
      if (example.input.empty()) text += "  (no input at all)\n";
      text += "What your program wrote:\n" + quotedLines(example.actual);
      if (example.actual.empty()) text += "  (nothing)\n";
      text += "It is wrong from round " + std::to_string(example.step) + " on";
      text += example.actualStatus
                  ? ", and it exits with status " + std::to_string(*example.actualStatus) + ".\n"
                  : "; it was stopped before it ended.\n";
      return text;
    }
    case Feedback::kVerdict:
      break;
  }
  return "";
}

namespace {

// A line a program: its verdict, why, and its score.
void writeHumanVerdicts(std::ostream& out, const std::vector<ProgramVerdict>& verdicts,
                        bool colour) {
  const char* reset = colour ? "\033[0m" : "";
  for (const ProgramVerdict& v : verdicts) {
    out << (colour ? paint(v.verdict) : "") << verdictName(v.verdict) << reset << "  "
        << visibleText(v.name);
    if (v.verdict == Verdict::Pass)
      out << " (" << v.sessionsRun << " sessions)";
    else if (!v.failedSessionName.empty())
      out << ": " << visibleText(v.detail) << ", in session " << visibleText(v.failedSessionName);
    else
      out << ": " << visibleText(v.detail);
    if (v.scored)
      out << "; score " << scoreOf(v)
          << (failedBehaviours(v).empty() ? "" : ", failed: " + failedBehaviours(v));
    out << "\n";
  }
}

// The same as a table, and how many programs got each verdict.
void writeHumanTable(std::ostream& out, const std::vector<ProgramVerdict>& verdicts, bool colour) {
  const char* reset = colour ? "\033[0m" : "";
  std::size_t width = 7;
  for (const ProgramVerdict& v : verdicts)
    width = std::max(width, displayWidth(visibleText(v.name)));
  const bool scored = !verdicts.empty() && verdicts.front().scored;
  out << "\n"
      << std::string("program") << std::string(width - 7 + 2, ' ') << "verdict       sessions"
      << (scored ? "    score" : "") << "  detail\n";
  std::map<Verdict, int> tally;
  for (const ProgramVerdict& v : verdicts) {
    const std::string name = visibleText(v.name);
    const std::string verdict = verdictName(v.verdict);
    const std::string runs = std::to_string(v.sessionsRun);
    const std::string score = v.scored ? scoreOf(v) : "";
    out << name << std::string(width - displayWidth(name) + 2, ' ')
        << (colour ? paint(v.verdict) : "") << verdict << reset
        << std::string(14 - std::min<std::size_t>(13, verdict.size()), ' ')
        << std::string(8 - std::min<std::size_t>(8, runs.size()), ' ') << runs;
    if (scored) out << std::string(9 - std::min<std::size_t>(8, score.size()), ' ') << score;
    out << "  " << visibleText(v.detail) << "\n";
    ++tally[v.verdict];
  }
  out << verdicts.size() << (verdicts.size() == 1 ? " program" : " programs");
  for (const auto& [verdict, n] : tally) out << ", " << n << " " << verdictName(verdict);
  out << "\n";
}

// Each program's failures explained: the compiler's words, and each failed
// behaviour's session (or the program's first failing one).
void writeHumanExplanations(std::ostream& out, const ProgramVerdict& v) {
  if (v.verdict == Verdict::CompileError)
    out << "\n== " << visibleText(v.name) << ": compile-error, the compiler said\n"
        << quotedLines(v.compileErrors);
  if (!v.compileWarnings.empty())
    out << "\n== " << visibleText(v.name) << ": the compiler warned\n"
        << quotedLines(v.compileWarnings);
  if (v.scored) {
    for (std::size_t b = 0; b < kBehaviourCount; ++b) {
      const BehaviourResult& result = v.behaviours[b];
      if (!result.counterexample) continue;
      const Counterexample& example = *result.counterexample;
      out << "\n== " << visibleText(v.name) << ": " << failsIn(static_cast<Behaviour>(b), result)
          << ", from session " << example.session << shrinkNote(example) << "\n"
          << example.explanation;
    }
    return;
  }
  if (!v.counterexample) return;
  const Counterexample& example = *v.counterexample;
  out << "\n== " << visibleText(v.name) << ": " << verdictName(v.verdict) << ", from session "
      << example.session << shrinkNote(example) << "\n"
      << example.explanation;
}

}  // namespace

void writeHumanReport(std::ostream& out, const JudgeSummary& summary, bool colour) {
  if (!summary.hiddenEntries.empty()) {
    out << "Left out of the class, as hidden:";
    for (const std::string& entry : summary.hiddenEntries)
      out << " \"" << visibleText(entry) << "\"";
    out << "\n";
  }
  writeHumanVerdicts(out, summary.verdicts, colour);
  writeHumanTable(out, summary.verdicts, colour);
  for (const ProgramVerdict& v : summary.verdicts) writeHumanExplanations(out, v);
  if (!summary.teacherMisses.empty()) {
    out << "\nWhat the default sessions try and yours do not:\n";
    for (const std::string& miss : summary.teacherMisses) out << "  - " << miss << "\n";
  }
  writeHumanGroups(out, summary.groups);
}

namespace {

// One program's test suite, as its test cases are added.
struct JunitSuite {
  const ProgramVerdict& v;
  std::string cases;
  int tests = 0, failures = 0, errors = 0, skipped = 0;

  void testCase(const std::string& name, const std::string& inside) {
    cases += "    <testcase name=\"" + xmlText(name) + "\" classname=\"" + xmlText(v.name) + "\">" +
             inside + "</testcase>\n";
    ++tests;
  }
  // For a program that never ran: every case is an error.
  std::string error() {
    ++errors;
    return "<error message=\"" +
           xmlAttributeEscaped(visibleText(v.detail) +
                               (v.compileErrors.empty() ? "" : "\n" + v.compileErrors)) +
           "\" type=\"" + verdictName(v.verdict) + "\"/>";
  }
  // The explained counterexample is the failure's message, which most
  // readers show, and its text too, as far as the feedback allows.
  std::string failure(const std::string& message) {
    ++failures;
    return "\n      <failure message=\"" + xmlAttributeEscaped(message) + "\" type=\"" +
           verdictName(v.verdict) + "\">" + xmlEscaped(message) + "</failure>\n    ";
  }
};

// A test case a behaviour that the sessions try.
void addBehaviourCases(JunitSuite& suite, Feedback feedback) {
  const ProgramVerdict& v = suite.v;
  for (std::size_t b = 0; b < kBehaviourCount; ++b) {
    const BehaviourResult& result = v.behaviours[b];
    if (result.sessions == 0) continue;
    const auto behaviour = static_cast<Behaviour>(b);
    std::string inside;
    if (neverRan(v))
      inside = suite.error();
    else if (!result.passed)
      inside = suite.failure(
          failsIn(behaviour, result) + "\n" +
          (result.counterexample ? failureFeedback(*result.counterexample, feedback) : ""));
    suite.testCase(behaviourId(behaviour), inside);
  }
}

// A test case a kind of session: it passes when all its sessions ran
// before the first failure; the kind of the failing session fails; the
// kinds after it never ran.
void addKindCases(JunitSuite& suite, const JudgeSummary& summary) {
  const ProgramVerdict& v = suite.v;
  std::size_t begin = 0;
  for (const auto& [kind, size] : summary.kinds) {
    const std::size_t end = begin + size;
    std::string inside;
    if (neverRan(v)) {
      inside = suite.error();
    } else if (v.failedSession >= end) {
    } else if (v.failedSession >= begin) {
      inside = suite.failure(
          std::string(verdictName(v.verdict)) + ": " + v.detail + "\n" +
          (v.counterexample ? failureFeedback(*v.counterexample, summary.feedback) : ""));
    } else {
      inside = "<skipped message=\"not run: an earlier session failed\"/>";
      ++suite.skipped;
    }
    suite.testCase(std::string(kindName(kind)) + " sessions", inside);
    begin = end;
  }
}

}  // namespace

void writeJunitReport(std::ostream& out, const JudgeSummary& summary) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"testqueue-judge\">\n";
  for (const ProgramVerdict& v : summary.verdicts) {
    JunitSuite suite{v, "", 0, 0, 0, 0};
    if (v.scored)
      addBehaviourCases(suite, summary.feedback);
    else
      addKindCases(suite, summary);
    out << "  <testsuite name=\"" << xmlText(v.name) << "\" tests=\"" << suite.tests
        << "\" failures=\"" << suite.failures << "\" errors=\"" << suite.errors << "\" skipped=\""
        << suite.skipped << "\">\n    <properties>\n      <property name=\"seed\" value=\""
        << summary.seed << "\"/>\n      <property name=\"sandbox\" value=\""
        << xmlText(summary.sandbox) << "\"/>\n    </properties>\n"
        << suite.cases << "  </testsuite>\n";
  }
  out << "</testsuites>\n";
}

void writeGradebook(std::ostream& out, const JudgeSummary& summary) {
  out << "\xef\xbb\xbfstudent,verdict,score,max_score,failed,reason,report\n";
  for (std::size_t p = 0; p < summary.verdicts.size(); ++p) {
    const ProgramVerdict& v = summary.verdicts[p];
    out << spreadsheetCell(visibleText(v.name)) << "," << verdictName(v.verdict) << ","
        << formatScore(v.score) << "," << formatScore(v.maxScore) << "," << failedBehaviours(v)
        << "," << spreadsheetCell(v.verdict == Verdict::Pass ? "" : visibleText(v.detail)) << ","
        << (p < summary.reportFiles.size() ? spreadsheetCell(summary.reportFiles[p]) : "") << "\n";
  }
}
