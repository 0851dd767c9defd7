#include "Report.h"

#include <algorithm>
#include <map>

#include "Visible.h"

namespace {

// Green for a pass, bold red for every other verdict. The colour stays on until the reset
// sequence, so whoever writes this must write that too.
const char* paint(Verdict verdict) { return verdict == Verdict::Pass ? "\033[32m" : "\033[1;31m"; }

// The kinds of session, in the order they ran, each with how many there are.
std::vector<std::pair<SessionKind, std::size_t>> kindsOf(const std::vector<Session>& sessions) {
  std::vector<std::pair<SessionKind, std::size_t>> kinds;
  for (const Session& session : sessions) {
    // The test for empty must come first, because back() on an empty vector is undefined.
    if (kinds.empty() || kinds.back().first != session.kind) kinds.emplace_back(session.kind, 0);
    ++kinds.back().second;
  }
  return kinds;
}

// Text for XML: markup escaped; any byte outside printable ASCII but the
// line end becomes '?' (the explanations have none, names may).
std::string xmlEscape(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += (byte >= 0x20 && byte < 0x7f) || c == '\n' ? c : '?';
    }
  }
  return escaped;
}

// Markup is escaped last, so any markup character in what visible returns is escaped as well.
std::string xmlText(const std::string& text) { return xmlEscape(visible(text)); }

// An attribute keeps its line ends only as references.
std::string xmlAttribute(const std::string& text) {
  // An XML parser turns a bare line end in an attribute into a space. The references go in after
  // xmlEscape has run, since it would escape their ampersands and so spoil them.
  std::string escaped;
  for (const char c : xmlEscape(text))
    escaped += c == '\n' ? std::string("&#10;") : std::string(1, c);
  return escaped;
}

}  // namespace

std::string jsonString(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (const char c : text) {
    // The shift and mask below index kHex, which a negative char would do out of bounds.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\n') {
      json += "\\n";
    } else if (byte >= 0x20 && byte < 0x7f) {
      json += c;
    } else {
      json += std::string("\\u00") + kHex[byte >> 4] + kHex[byte & 15];
    }
  }
  return json + "\"";
}

void writeHumanReport(std::ostream& out, const JudgeSummary& summary, bool colour) {
  const std::vector<ProgramVerdict>& verdicts = *summary.verdicts;
  const std::vector<Session>& sessions = *summary.sessions;
  const char* reset = colour ? "\033[0m" : "";
  for (const ProgramVerdict& v : verdicts) {
    out << (colour ? paint(v.verdict) : "") << verdictName(v.verdict) << reset << "  "
        << visible(v.program);
    if (v.verdict == Verdict::Pass)
      out << " (" << v.sessionsRun << " sessions)";
    else if (v.failedSession < sessions.size())
      out << ": " << v.detail << ", in session " << sessions[v.failedSession].name;
    else
      out << ": " << v.detail;
    out << "\n";
  }

  std::size_t width = 7;
  for (const ProgramVerdict& v : verdicts) width = std::max(width, visible(v.program).size());
  out << "\n"
      << std::string("program") << std::string(width - 7 + 2, ' ')
      << "verdict       sessions  detail\n";
  std::map<Verdict, int> tally;
  for (const ProgramVerdict& v : verdicts) {
    const std::string name = visible(v.program);
    const std::string verdict = verdictName(v.verdict);
    const std::string runs = std::to_string(v.sessionsRun);
    out << name << std::string(width - name.size() + 2, ' ') << (colour ? paint(v.verdict) : "")
        << verdict << reset << std::string(14 - verdict.size(), ' ')
        << std::string(8 - std::min<std::size_t>(8, runs.size()), ' ') << runs << "  " << v.detail
        << "\n";
    ++tally[v.verdict];
  }
  out << verdicts.size() << (verdicts.size() == 1 ? " program" : " programs");
  for (const auto& [verdict, n] : tally) out << ", " << n << " " << verdictName(verdict);
  out << "\n";

  for (const ProgramVerdict& v : verdicts) {
    if (!v.counterexample) continue;
    const Counterexample& example = *v.counterexample;
    out << "\n== " << visible(v.program) << ": " << verdictName(v.verdict) << ", from session "
        << example.session
        << (example.shrunk ? " (shrunk in " + std::to_string(example.shrinkTries) + " tries, " +
                                 std::to_string(example.shrinkMilliseconds) + " ms" +
                                 (example.minimal ? ")" : "; the time for shrinking ran out)")
                           : " (not shrunk)")
        << "\n"
        << example.explanation;
  }
  if (!summary.teacherMisses.empty()) {
    out << "\nWhat the default sessions try and yours do not:\n";
    for (const std::string& miss : summary.teacherMisses) out << "  - " << miss << "\n";
  }
}

void writeJsonReport(std::ostream& out, const JudgeSummary& summary) {
  out << "{\n  \"judge\": \"testqueue-judge\",\n  \"version\": \"" << TESTQUEUE_VERSION
      << "\",\n  \"seed\": " << summary.seed
      << ",\n  \"strict\": " << (summary.strict ? "true" : "false")
      << ",\n  \"sandbox\": " << jsonString(summary.sandbox)
      << ",\n  \"session_count\": " << summary.sessions->size() << ",\n  \"programs\": [";
  const char* separator = "\n";
  for (const ProgramVerdict& v : *summary.verdicts) {
    out << separator << "    {\"program\": " << jsonString(v.program) << ", \"verdict\": \""
        << verdictName(v.verdict) << "\", \"sessions\": " << v.sessionsRun
        << ", \"detail\": " << jsonString(v.detail) << ", \"counterexample\": ";
    if (v.counterexample) {
      const Counterexample& c = *v.counterexample;
      out << "{\n      \"session\": " << jsonString(c.session) << ",\n      \"kind\": \""
          << kindName(c.kind) << "\",\n      \"input\": " << jsonString(c.input)
          << ",\n      \"expected\": " << jsonString(c.expected)
          << ",\n      \"actual\": " << jsonString(c.actual)
          << ",\n      \"expected_status\": " << c.expectedStatus << ",\n      \"actual_status\": "
          << (c.actualStatus ? std::to_string(*c.actualStatus) : "null")
          << ",\n      \"step\": " << c.step
          << ",\n      \"shrunk\": " << (c.shrunk ? "true" : "false")
          << ",\n      \"minimal\": " << (c.minimal ? "true" : "false")
          << ",\n      \"shrink_ms\": " << c.shrinkMilliseconds
          << ",\n      \"explanation\": " << jsonString(c.explanation) << "\n    }}";
    } else {
      out << "null}";
    }
    separator = ",\n";
  }
  out << "\n  ],\n  \"teacher_sessions_miss\": [";
  separator = "";
  for (const std::string& miss : summary.teacherMisses) {
    out << separator << jsonString(miss);
    separator = ", ";
  }
  out << "]\n}\n";
}

void writeJunitReport(std::ostream& out, const JudgeSummary& summary) {
  const auto kinds = kindsOf(*summary.sessions);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"testqueue-judge\">\n";
  for (const ProgramVerdict& v : *summary.verdicts) {
    // A kind passes when all its sessions ran before the first failure;
    // the kind of the failing session fails; the kinds after it never ran.
    std::string cases;
    int failures = 0;
    int errors = 0;
    int skipped = 0;
    std::size_t begin = 0;
    for (const auto& [kind, size] : kinds) {
      const std::size_t end = begin + size;
      cases += "    <testcase name=\"" + std::string(kindName(kind)) + " sessions\" classname=\"" +
               xmlText(v.program) + "\">";
      if (v.verdict == Verdict::Error) {
        cases += "<error message=\"" + xmlText(v.detail) + "\" type=\"error\"/>";
        ++errors;
      } else if (v.failedSession >= end) {
      } else if (v.failedSession >= begin) {
        // The explained counterexample is the failure's message, which
        // most readers show, and its text too.
        const std::string message =
            std::string(verdictName(v.verdict)) + ": " + v.detail + "\n" +
            (v.counterexample ? v.counterexample->explanation : std::string());
        cases += "\n      <failure message=\"" + xmlAttribute(message) + "\" type=\"" +
                 verdictName(v.verdict) + "\">" + xmlEscape(message) + "</failure>\n    ";
        ++failures;
      } else {
        cases += "<skipped message=\"not run: an earlier session failed\"/>";
        ++skipped;
      }
      cases += "</testcase>\n";
      begin = end;
    }
    out << "  <testsuite name=\"" << xmlText(v.program) << "\" tests=\"" << kinds.size()
        << "\" failures=\"" << failures << "\" errors=\"" << errors << "\" skipped=\"" << skipped
        << "\">\n    <properties>\n      <property name=\"seed\" value=\"" << summary.seed
        << "\"/>\n      <property name=\"sandbox\" value=\"" << xmlText(summary.sandbox)
        << "\"/>\n    </properties>\n"
        << cases << "  </testsuite>\n";
  }
  out << "</testsuites>\n";
}
