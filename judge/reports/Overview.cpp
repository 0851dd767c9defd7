#include "reports/Overview.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Quoting.h"
#include "reports/HtmlReport.h"

namespace {

bool judged(const ProgramVerdict& v) {
  return v.verdict != Verdict::Error && v.verdict != Verdict::CompileError;
}

// A bar of part in whole, drawn beside the figures it shows, so it is
// hidden from screen readers.
std::string bar(std::size_t part, std::size_t whole) {
  const double percent =
      whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
  return "<span class=\"bar\" aria-hidden=\"true\" style=\"width: " +
         formatScore(std::round(percent * 10) / 10) + "%\"></span>";
}

std::string studentLink(const std::string& name, const std::string& report) {
  return "<a class=\"student\" href=\"" + markupEscaped(report) + "\">" + markupEscaped(name) +
         "</a>";
}

// Students by score, in whole points: each bar from its score up to the next.
void writeScores(std::ostream& out, const std::vector<ProgramVerdict>& verdicts) {
  double most = 0;
  for (const ProgramVerdict& v : verdicts) most = std::max(most, v.maxScore);
  const std::size_t bins = static_cast<std::size_t>(std::floor(most)) + 1;
  std::vector<std::size_t> students(bins);
  bool whole = true;  // every score a whole number, as with whole weights
  for (const ProgramVerdict& v : verdicts) whole = whole && v.score == std::floor(v.score);
  for (const ProgramVerdict& v : verdicts)
    ++students[std::min(bins - 1, static_cast<std::size_t>(std::max(0.0, std::floor(v.score))))];
  out << "<h2 id=\"scores\">How the scores spread</h2>\n<div class=\"table-wrap\"><table "
         "aria-labelledby=\"scores\" data-chart=\"scores\">\n<thead><tr><th scope=\"col\">Score "
         "(of "
      << formatScore(most) << ")</th><th scope=\"col\">Students</th><th scope=\"col\">"
      << "Share of the class</th></tr></thead>\n<tbody>\n";
  for (std::size_t score = 0; score < bins; ++score)
    out << "<tr data-score=\"" << score << "\"><th scope=\"row\">" << score
        << (!whole && static_cast<double>(score + 1) < most
                ? " to under " + std::to_string(score + 1)
                : std::string())
        << "</th><td>" << students[score] << "</td><td class=\"bars\">"
        << bar(students[score], verdicts.size()) << "</td></tr>\n";
  out << "</tbody>\n</table></div>\n";
}

// How many of the students judged pass each behaviour, in behaviour order.
void writePassRates(std::ostream& out, const std::vector<ProgramVerdict>& verdicts) {
  out << "<h2 id=\"behaviours\">How many pass each behaviour</h2>\n<div "
         "class=\"table-wrap\"><table "
         "aria-labelledby=\"behaviours\" data-chart=\"behaviours\">\n<thead><tr><th scope=\"col\">"
         "Behaviour</th><th scope=\"col\">Passed</th><th scope=\"col\">Share of those judged"
         "</th></tr></thead>\n<tbody>\n";
  for (std::size_t b = 0; b < kBehaviourCount; ++b) {
    std::size_t tried = 0;
    std::size_t passed = 0;
    for (const ProgramVerdict& v : verdicts)
      if (judged(v) && v.behaviours[b].sessions > 0) {
        ++tried;
        passed += v.behaviours[b].passed ? 1 : 0;
      }
    if (tried == 0) continue;
    const char* id = behaviourId(static_cast<Behaviour>(b));
    out << "<tr data-behaviour=\"" << id << "\"><th scope=\"row\">" << id << "</th><td>" << passed
        << " of " << tried << "</td><td class=\"bars\">" << bar(passed, tried) << "</td></tr>\n";
  }
  out << "</tbody>\n</table></div>\n";
}

void writeGroups(std::ostream& out, const JudgeSummary& summary,
                 const std::vector<std::string>& reports) {
  out << "<h2>The mistakes students share, largest first</h2>\n";
  if (summary.groups.empty()) out << "<p>No student's program fails a behaviour.</p>\n";
  std::map<std::string, std::string> reportOf;  // the first report of each name
  for (std::size_t p = 0; p < summary.verdicts.size(); ++p)
    reportOf.emplace(summary.verdicts[p].name, reports[p]);
  for (std::size_t g = 0; g < summary.groups.size(); ++g) {
    const MistakeGroup& group = summary.groups[g];
    const std::size_t size = group.students.size();
    out << "<section class=\"group\" data-group=\"" << g + 1 << "\" data-behaviour=\""
        << behaviourId(group.behaviour) << "\" aria-labelledby=\"group-" << g + 1
        << "\">\n<h3 id=\"group-" << g + 1 << "\">" << markupEscaped(group.name) << "</h3>\n<p>"
        << size << (size == 1 ? " student: " : " students: ");
    const char* separator = "";
    for (const std::string& student : group.students) {
      out << separator << studentLink(student, reportOf[student]);
      separator = ", ";
    }
    out << ".</p>\n";
    drawSession(out, group.session, Feedback::kFull,
                markupEscaped(group.students.front()) + "\u2019s program");
    out << "</section>\n";
  }
}

void writeNotJudged(std::ostream& out, const JudgeSummary& summary,
                    const std::vector<std::string>& reports) {
  out << "<h2>Students who could not be judged</h2>\n";
  std::string items;
  for (std::size_t p = 0; p < summary.verdicts.size(); ++p) {
    const ProgramVerdict& v = summary.verdicts[p];
    if (judged(v)) continue;
    items += "<li data-student>" + studentLink(v.name, reports[p]) + ": " + verdictName(v.verdict) +
             ", " + markupEscaped(v.detail) + "</li>\n";
  }
  out << (items.empty() ? "<p>None: every student's program ran.</p>\n"
                        : "<ul class=\"not-judged\">\n" + items + "</ul>\n");
}

void writeStudents(std::ostream& out, const JudgeSummary& summary,
                   const std::vector<std::string>& reports) {
  out << "<h2 id=\"students\">Every student</h2>\n<div class=\"table-wrap\"><table "
         "aria-labelledby=\"students\" data-table=\"students\">\n<thead><tr><th scope=\"col\">"
         "Student</th><th scope=\"col\">Verdict</th><th scope=\"col\">Score</th></tr></thead>\n"
         "<tbody>\n";
  for (std::size_t p = 0; p < summary.verdicts.size(); ++p) {
    const ProgramVerdict& v = summary.verdicts[p];
    out << "<tr><th scope=\"row\">" << studentLink(v.name, reports[p]) << "</th><td class=\""
        << (v.verdict == Verdict::Pass ? "passed" : "failed") << "\">" << verdictName(v.verdict)
        << "</td><td>" << formatScore(v.score) << " of " << formatScore(v.maxScore)
        << "</td></tr>\n";
  }
  out << "</tbody>\n</table></div>\n";
}

}  // namespace

void writeClassOverview(std::ostream& out, const JudgeSummary& summary,
                        const std::vector<std::string>& reports) {
  const std::size_t count = summary.verdicts.size();
  writePageStart(out, "The class at a glance");
  out << "<h1>The class at a glance</h1>\n<p>" << count << (count == 1 ? " student" : " students")
      << ", judged on " << summary.sessionCount << " sessions (seed " << summary.seed
      << (summary.strict ? ", strict" : "") << ").</p>\n";
  writeScores(out, summary.verdicts);
  writePassRates(out, summary.verdicts);
  writeGroups(out, summary, reports);
  writeNotJudged(out, summary, reports);
  writeStudents(out, summary, reports);
  writePageEnd(out);
}
