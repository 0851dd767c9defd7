#include "reports/Report.h"

#include <algorithm>
#include <map>
#include <optional>

#include "Quoting.h"

namespace {

const char* paint(Verdict verdict) { return verdict == Verdict::Pass ? "\033[32m" : "\033[1;31m"; }

// Text for XML: markup escaped; any byte outside printable ASCII but the
// line end becomes '?' (the explanations have none, names may).
std::string xmlEscape(const std::string& text) {
  std::string printable = text;
  for (char& c : printable) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 || byte >= 0x7f) && c != '\n') c = '?';
  }
  return markupEscaped(printable);
}

std::string xmlText(const std::string& text) { return xmlEscape(visible(text)); }

// An attribute keeps its line ends only as references.
std::string xmlAttribute(const std::string& text) {
  std::string escaped;
  for (const char c : xmlEscape(text))
    escaped += c == '\n' ? std::string("&#10;") : std::string(1, c);
  return escaped;
}

bool neverRan(const ProgramVerdict& v) {
  return v.verdict == Verdict::Error || v.verdict == Verdict::CompileError;
}

std::string scoreOf(const ProgramVerdict& v) {
  return formatScore(v.score) + "/" + formatScore(v.maxScore);
}

std::string shrinkNote(const Counterexample& example) {
  return example.shrunk ? " (shrunk in " + std::to_string(example.shrinkTries) + " tries, " +
                              std::to_string(example.shrinkMilliseconds) + " ms" +
                              (example.minimal ? ")" : "; the time for shrinking ran out)")
                        : " (not shrunk)";
}

void writeJsonCounterexample(std::ostream& out, const std::optional<Counterexample>& example,
                             const char* indent) {
  if (!example) {
    out << "null";
    return;
  }
  const Counterexample& c = *example;
  const std::string in = std::string(",\n") + indent + "  ";
  out << "{\n"
      << indent << "  \"session\": " << jsonString(c.session) << in << "\"kind\": \""
      << kindName(c.kind) << "\"" << in << "\"input\": " << jsonString(c.input) << in
      << "\"expected\": " << jsonString(c.expected) << in << "\"actual\": " << jsonString(c.actual)
      << in << "\"errors\": " << jsonString(c.errors) << in
      << "\"expected_status\": " << c.expectedStatus << in
      << "\"actual_status\": " << (c.actualStatus ? std::to_string(*c.actualStatus) : "null") << in
      << "\"step\": " << c.step << in << "\"shrunk\": " << (c.shrunk ? "true" : "false") << in
      << "\"minimal\": " << (c.minimal ? "true" : "false") << in
      << "\"shrink_tries\": " << c.shrinkTries << in << "\"shrink_ms\": " << c.shrinkMilliseconds
      << in << "\"explanation\": " << jsonString(c.explanation) << in
      << "\"found\": " << jsonString(c.found) << in
      << "\"mistake\": {\"round\": " << c.mistake.round << ", \"how\": \""
      << reasonName(c.mistake.reason) << "\", \"probe\": " << jsonString(c.mistake.probe)
      << ", \"expected\": " << jsonString(c.mistake.expected)
      << ", \"actual\": " << jsonString(c.mistake.actual) << "}\n"
      << indent << "}";
}

void writeJsonGroups(std::ostream& out, const std::vector<MistakeGroup>& groups) {
  out << "[";
  const char* separator = "\n";
  for (const MistakeGroup& group : groups) {
    out << separator << "    {\"behaviour\": \"" << behaviourId(group.behaviour)
        << "\", \"name\": " << jsonString(group.name) << ", \"students\": [";
    const char* between = "";
    for (const std::string& student : group.students) {
      out << between << jsonString(student);
      between = ", ";
    }
    out << "],\n     \"round\": " << group.session.mistake.round
        << ", \"expected\": " << jsonString(group.session.mistake.expected)
        << ", \"actual\": " << jsonString(group.session.mistake.actual) << ",\n     \"session\": ";
    writeJsonCounterexample(out, group.session, "    ");
    out << "}";
    separator = ",\n";
  }
  out << (groups.empty() ? "]" : "\n  ]");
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
      out << separator << visible(student);
      separator = ", ";
    }
    out << "\n";
  }
}

}  // namespace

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

void writeHumanReport(std::ostream& out, const JudgeSummary& summary, bool colour) {
  const std::vector<ProgramVerdict>& verdicts = summary.verdicts;
  const char* reset = colour ? "\033[0m" : "";
  for (const ProgramVerdict& v : verdicts) {
    out << (colour ? paint(v.verdict) : "") << verdictName(v.verdict) << reset << "  "
        << visible(v.name);
    if (v.verdict == Verdict::Pass)
      out << " (" << v.sessionsRun << " sessions)";
    else if (!v.failedSessionName.empty())
      out << ": " << v.detail << ", in session " << v.failedSessionName;
    else
      out << ": " << v.detail;
    if (v.scored)
      out << "; score " << scoreOf(v)
          << (failedBehaviours(v).empty() ? "" : ", failed: " + failedBehaviours(v));
    out << "\n";
  }

  std::size_t width = 7;
  for (const ProgramVerdict& v : verdicts) width = std::max(width, visible(v.name).size());
  const bool scored = !verdicts.empty() && verdicts.front().scored;
  out << "\n"
      << std::string("program") << std::string(width - 7 + 2, ' ') << "verdict       sessions"
      << (scored ? "    score" : "") << "  detail\n";
  std::map<Verdict, int> tally;
  for (const ProgramVerdict& v : verdicts) {
    const std::string name = visible(v.name);
    const std::string verdict = verdictName(v.verdict);
    const std::string runs = std::to_string(v.sessionsRun);
    const std::string score = v.scored ? scoreOf(v) : "";
    out << name << std::string(width - name.size() + 2, ' ') << (colour ? paint(v.verdict) : "")
        << verdict << reset << std::string(14 - std::min<std::size_t>(13, verdict.size()), ' ')
        << std::string(8 - std::min<std::size_t>(8, runs.size()), ' ') << runs;
    if (scored) out << std::string(9 - std::min<std::size_t>(8, score.size()), ' ') << score;
    out << "  " << v.detail << "\n";
    ++tally[v.verdict];
  }
  out << verdicts.size() << (verdicts.size() == 1 ? " program" : " programs");
  for (const auto& [verdict, n] : tally) out << ", " << n << " " << verdictName(verdict);
  out << "\n";

  for (const ProgramVerdict& v : verdicts) {
    if (v.verdict == Verdict::CompileError)
      out << "\n== " << visible(v.name) << ": compile-error, the compiler said\n"
          << quotedLines(v.compileErrors);
    if (v.scored) {
      for (std::size_t b = 0; b < kBehaviourCount; ++b) {
        const BehaviourResult& result = v.behaviours[b];
        if (!result.counterexample) continue;
        const Counterexample& example = *result.counterexample;
        const auto behaviour = static_cast<Behaviour>(b);
        out << "\n== " << visible(v.name) << ": " << failsIn(behaviour, result) << ", from session "
            << example.session << shrinkNote(example) << "\n"
            << example.explanation;
      }
      continue;
    }
    if (!v.counterexample) continue;
    const Counterexample& example = *v.counterexample;
    out << "\n== " << visible(v.name) << ": " << verdictName(v.verdict) << ", from session "
        << example.session << shrinkNote(example) << "\n"
        << example.explanation;
  }
  if (!summary.teacherMisses.empty()) {
    out << "\nWhat the default sessions try and yours do not:\n";
    for (const std::string& miss : summary.teacherMisses) out << "  - " << miss << "\n";
  }
  writeHumanGroups(out, summary.groups);
}

void writeJsonReport(std::ostream& out, const JudgeSummary& summary) {
  out << "{\n  \"judge\": \"testqueue-judge\",\n  \"version\": \"" << TESTQUEUE_VERSION
      << "\",\n  \"seed\": " << summary.seed
      << ",\n  \"strict\": " << (summary.strict ? "true" : "false")
      << ",\n  \"sandbox\": " << jsonString(summary.sandbox)
      << ",\n  \"limits\": {\"cpu_ms\": " << summary.cpuLimitMilliseconds
      << ", \"wall_ms\": " << summary.wallLimitMilliseconds
      << ", \"program_ms\": " << summary.programLimitMilliseconds
      << ", \"whole_run\": " << (summary.wholeRunLimits ? "true" : "false") << "}"
      << ",\n  \"session_count\": " << summary.sessionCount << ",\n  \"session_kinds\": [";
  const char* separator = "";
  for (const auto& [kind, size] : summary.kinds) {
    out << separator << "{\"kind\": \"" << kindName(kind) << "\", \"sessions\": " << size << "}";
    separator = ", ";
  }
  out << "],\n  \"programs\": [";
  separator = "\n";
  for (const ProgramVerdict& v : summary.verdicts) {
    out << separator << "    {\"program\": " << jsonString(v.program)
        << ", \"name\": " << jsonString(v.name) << ", \"verdict\": \"" << verdictName(v.verdict)
        << "\", \"sessions\": " << v.sessionsRun << ", \"sessions_left_out\": " << v.sessionsLeftOut
        << ", \"detail\": " << jsonString(v.detail) << ",\n     \"failed_session\": "
        << (v.failedSessionName.empty() ? "null" : jsonString(v.failedSessionName))
        << ", \"compile_errors\": " << jsonString(v.compileErrors)
        << ", \"cpu_ms\": " << v.cpuMilliseconds << ", \"wall_ms\": " << v.wallMilliseconds
        << ", \"max_rss_kib\": " << v.maxResidentKib;
    if (v.scored) {
      out << ",\n     \"score\": " << formatScore(v.score)
          << ", \"max_score\": " << formatScore(v.maxScore) << ", \"behaviours\": [";
      const char* between = "\n";
      for (std::size_t b = 0; b < kBehaviourCount; ++b) {
        const BehaviourResult& result = v.behaviours[b];
        out << between << "      {\"id\": \"" << behaviourId(static_cast<Behaviour>(b))
            << "\", \"passed\": " << (result.passed ? "true" : "false")
            << ", \"weight\": " << formatScore(result.weight)
            << ", \"sessions\": " << result.sessions << ", \"failed\": " << result.failed
            << ", \"counterexample\": ";
        writeJsonCounterexample(out, result.counterexample, "      ");
        out << "}";
        between = ",\n";
      }
      out << "\n     ]";
    }
    out << ",\n     \"counterexample\": ";
    writeJsonCounterexample(out, v.counterexample, "    ");
    out << "}";
    separator = ",\n";
  }
  out << "\n  ],\n  \"groups\": ";
  writeJsonGroups(out, summary.groups);
  out << ",\n  \"teacher_sessions_miss\": [";
  separator = "";
  for (const std::string& miss : summary.teacherMisses) {
    out << separator << jsonString(miss);
    separator = ", ";
  }
  out << "]\n}\n";
}

void writeJunitReport(std::ostream& out, const JudgeSummary& summary) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"testqueue-judge\">\n";
  for (const ProgramVerdict& v : summary.verdicts) {
    std::string cases;
    int tests = 0;
    int failures = 0;
    int errors = 0;
    int skipped = 0;
    const auto testCase = [&](const std::string& name, const std::string& inside) {
      cases += "    <testcase name=\"" + xmlText(name) + "\" classname=\"" + xmlText(v.name) +
               "\">" + inside + "</testcase>\n";
      ++tests;
    };
    const std::string errorElement =
        "<error message=\"" +
        xmlAttribute(visible(v.detail) + (v.compileErrors.empty() ? "" : "\n" + v.compileErrors)) +
        "\" type=\"" + verdictName(v.verdict) + "\"/>";
    // The explained counterexample is the failure's message, which most
    // readers show, and its text too, as far as the feedback allows.
    const auto failure = [&](const std::string& message) {
      ++failures;
      return "\n      <failure message=\"" + xmlAttribute(message) + "\" type=\"" +
             verdictName(v.verdict) + "\">" + xmlEscape(message) + "</failure>\n    ";
    };
    if (v.scored) {
      // A test case a behaviour that the sessions try.
      for (std::size_t b = 0; b < kBehaviourCount; ++b) {
        const BehaviourResult& result = v.behaviours[b];
        if (result.sessions == 0) continue;
        const auto behaviour = static_cast<Behaviour>(b);
        std::string inside;
        if (neverRan(v)) {
          inside = errorElement;
          ++errors;
        } else if (!result.passed) {
          inside = failure(failsIn(behaviour, result) + "\n" +
                           (result.counterexample
                                ? failureFeedback(*result.counterexample, summary.feedback)
                                : std::string()));
        }
        testCase(behaviourId(behaviour), inside);
      }
    } else {
      // A test case a kind of session: it passes when all its sessions ran
      // before the first failure; the kind of the failing session fails;
      // the kinds after it never ran.
      std::size_t begin = 0;
      for (const auto& [kind, size] : summary.kinds) {
        const std::size_t end = begin + size;
        std::string inside;
        if (neverRan(v)) {
          inside = errorElement;
          ++errors;
        } else if (v.failedSession >= end) {
        } else if (v.failedSession >= begin) {
          inside = failure(std::string(verdictName(v.verdict)) + ": " + v.detail + "\n" +
                           (v.counterexample ? failureFeedback(*v.counterexample, summary.feedback)
                                             : std::string()));
        } else {
          inside = "<skipped message=\"not run: an earlier session failed\"/>";
          ++skipped;
        }
        testCase(std::string(kindName(kind)) + " sessions", inside);
        begin = end;
      }
    }
    out << "  <testsuite name=\"" << xmlText(v.name) << "\" tests=\"" << tests << "\" failures=\""
        << failures << "\" errors=\"" << errors << "\" skipped=\"" << skipped
        << "\">\n    <properties>\n      <property name=\"seed\" value=\"" << summary.seed
        << "\"/>\n      <property name=\"sandbox\" value=\"" << xmlText(summary.sandbox)
        << "\"/>\n    </properties>\n"
        << cases << "  </testsuite>\n";
  }
  out << "</testsuites>\n";
}

void writeGradebook(std::ostream& out, const JudgeSummary& summary) {
  out << "student,verdict,score,max_score,failed\n";
  for (const ProgramVerdict& v : summary.verdicts)
    out << csvField(visible(v.name)) << "," << verdictName(v.verdict) << "," << formatScore(v.score)
        << "," << formatScore(v.maxScore) << "," << failedBehaviours(v) << "\n";
}

void writeGradescopeResults(std::ostream& out, const JudgeSummary& summary) {
  const ProgramVerdict& v = summary.verdicts.front();
  std::string output =
      std::string("Verdict: ") + verdictName(v.verdict) + ", score " + scoreOf(v) + ".\n";
  if (!v.detail.empty() && v.verdict != Verdict::Pass) output += visible(v.detail) + "\n";
  if (!v.compileErrors.empty()) output += "The compiler said:\n" + quotedLines(v.compileErrors);
  out << "{\n  \"score\": " << formatScore(v.score) << ",\n  \"output\": " << jsonString(output)
      << ",\n  \"visibility\": \"visible\",\n  \"tests\": [";
  const char* separator = "\n";
  for (std::size_t b = 0; b < kBehaviourCount; ++b) {
    const BehaviourResult& result = v.behaviours[b];
    if (result.sessions == 0) continue;
    const auto behaviour = static_cast<Behaviour>(b);
    std::string text = std::string("It ") + behaviourMeaning(behaviour) + ".\n";
    if (neverRan(v))
      text += "Not tried: the program did not run.\n";
    else if (!result.passed)
      text += "It fails in " + std::to_string(result.failed) + " of " +
              std::to_string(result.sessions) + " sessions.\n" +
              (result.counterexample ? failureFeedback(*result.counterexample, summary.feedback)
                                     : std::string());
    else
      text += "It passes all " + std::to_string(result.sessions) + " sessions that try it.\n";
    out << separator << "    {\"name\": " << jsonString(behaviourId(behaviour))
        << ", \"score\": " << formatScore(result.mark())
        << ", \"max_score\": " << formatScore(result.weight) << ", \"status\": \""
        << (result.passed ? "passed" : "failed") << "\", \"visibility\": \""
        << summary.testVisibility << "\""
        << ", \"output\": " << jsonString(text) << "}";
    separator = ",\n";
  }
  out << "\n  ]\n}\n";
}
