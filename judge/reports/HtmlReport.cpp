#include "reports/HtmlReport.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>

#include "Quoting.h"
#include "sessions/Explain.h"
#include "sessions/ReferenceRun.h"

namespace {

constexpr std::size_t kLongestShown = 4000;  // bytes of one output shown

const char kStyle[] = R"(
:root { color-scheme: light dark; --mark: #ffe08a; --bad: #b00020; --good: #1b6e20;
  --line: #8888; --text: #111; --page: #fff; --link: #0645ad; font: 1rem/1.5 system-ui, sans-serif; }
body { margin: 0 auto; max-width: 60rem; padding: 1rem; color: var(--text); background: var(--page); }
a { color: var(--link); }
h1 { font-size: 1.5rem; } h2 { font-size: 1.25rem; margin-top: 2rem; } h3 { font-size: 1rem; }
table { border-collapse: collapse; width: 100%; }
th, td { border-bottom: 1px solid var(--line); padding: .25rem .5rem; text-align: left; }
.passed { color: var(--good); } .failed { color: var(--bad); }
@media (prefers-color-scheme: dark) { :root { --bad: #ff8a80; --good: #8fdc8f; --mark: #7a5c00;
  --text: #eee; --page: #121212; --link: #8ab4f8; } }
html { background: var(--page); }
.round { border: 1px solid var(--line); border-radius: .5rem; padding: .5rem .75rem; margin: .75rem 0; }
.slots { display: flex; gap: .25rem; list-style: none; padding: 0; margin: .25rem 0; flex-wrap: wrap; }
.slots li { border: 2px solid var(--line); min-width: 3rem; padding: .25rem; text-align: center;
  font-family: ui-monospace, monospace; }
.slots li.held { border-color: currentColor; font-weight: bold; }
.slots small { display: block; font-size: .75rem; font-weight: normal; }
pre { white-space: pre-wrap; overflow-wrap: anywhere; margin: .25rem 0; padding: .25rem .5rem;
  border-left: 3px solid var(--line); font: .9rem/1.4 ui-monospace, monospace; }
.invisible { opacity: .7; }
mark { background: var(--mark); color: inherit; outline: 2px solid currentColor; }
.missing { font-style: italic; }
.table-wrap { overflow-x: auto; }
.bar { display: inline-block; height: .9rem; background: var(--good);
  vertical-align: middle; print-color-adjust: exact; -webkit-print-color-adjust: exact; }
td.bars { width: 50%; }
@media print { body { max-width: none; } .round, section { break-inside: avoid; }
  a { color: inherit; } }
)";

// Bytes for people: a carriage return as ␍, a blank before a line end (or
// the end) as ·, a line end as ⏎ and a new line, other unprintable bytes
// as \xNN; mark, when within text, is the first differing byte's place,
// and missingLineEnd says a line end was due there.
// The first most lines of text.
std::string_view firstLines(std::string_view text, std::size_t most) {
  std::size_t end = 0;
  for (std::size_t line = 0; line < most && end < text.size(); ++line) {
    const std::size_t lineEnd = text.find('\n', end);
    end = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
  }
  return text.substr(0, end);
}

std::string shown(std::string_view text, std::size_t mark = std::string::npos,
                  bool missingLineEnd = false) {
  std::string html;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool marked = i == mark;
    if (marked) {
      html += "<mark>";
      if (missingLineEnd) html += "<span class=\"missing\">no line end</span>";
    }
    if (i == text.size()) {
      if (marked) html += missingLineEnd ? "" : "<span class=\"missing\">(nothing more)</span>";
      if (marked) html += "</mark>";
      break;
    }
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    std::size_t next = i + 1;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
    const bool trailing = (c == ' ' || c == '\t') &&
                          (next == text.size() || text[next] == '\n' || text[next] == '\r');
    if (c == '\n')
      html += "<span class=\"invisible\">\u23ce</span>\n";
    else if (c == '\r')
      html += "<span class=\"invisible\">\u240d</span>";
    else if (trailing)
      html += "<span class=\"invisible\">\u00b7</span>";
    else if (byte < 0x20 || byte >= 0x7f) {
      appendHex(html += "<span class=\"invisible\">\\x", byte);
      html += "</span>";
    } else {
      html += markupEscaped(std::string_view(&c, 1));
    }
    if (marked) html += "</mark>";
  }
  return html;
}

void drawQueue(std::ostream& out, const TOura& queue) {
  const int count = elementCount(queue);
  out << "<ol class=\"slots\" aria-label=\"the array's five slots: front " << queue.front
      << ", rear " << queue.rear << ", " << count << (count == 1 ? " element" : " elements")
      << "\">";
  for (int slot = 0; slot < QSIZE; ++slot) {
    const bool held = (slot - queue.front + QSIZE) % QSIZE < count;
    out << "<li data-slot=\"" << slot << "\"" << (held ? " class=\"held\"" : "") << ">"
        << elementText(queue.array[slot]) << "<small>slot " << slot
        << (slot == queue.front ? ", front" : "") << (slot == queue.rear ? ", rear" : "")
        << "</small></li>";
  }
  out << "</ol>";
}

}  // namespace

void drawSession(std::ostream& out, const Counterexample& example, Feedback feedback,
                 const std::string& whose) {
  const ReferenceRun& reference = example.reference;
  const Difference& difference = example.difference;
  const bool full = feedback == Feedback::kFull;
  // The page replays the session with the reference's answers and shows
  // the queue's code: a link only where the report shows those itself.
  if (full)
    out << "<p><a href=\"" << markupEscaped(webPageLink(example.input, example.step))
        << "\">Open this session in the web page</a>, which replays it step by step.</p>\n";
  const std::size_t last = std::min(example.step, reference.steps.size());
  for (std::size_t round = 0; round < last; ++round) {
    const ReferenceStep& step = reference.steps[round];
    const bool differs = round + 1 == last;
    out << "<div class=\"round\" data-round=\"" << round + 1 << "\">\n<h3>Round " << round + 1
        << (differs ? ": where it goes wrong" : "") << "</h3>\n<p>Typed:</p><pre>"
        << shown(std::string_view(example.input)
                     .substr(step.input.begin, step.input.end - step.input.begin))
        << "</pre>\n";
    if (full) {
      out << "<p>The queue after it:</p>";
      drawQueue(out, step.after);
      out << "\n<p>Expected:</p><pre>"
          << shown(std::string_view(reference.output)
                       .substr(step.output.begin, step.output.end - step.output.begin))
          << "</pre>\n";
    }
    if (differs && full && !example.found.empty())
      out << "<p class=\"found\">How it was found: " << markupEscaped(example.found) << "</p>\n";
    if (!differs) {
      out << "<p>" << whose << " wrote the same.</p>\n</div>\n";
      continue;
    }
    const std::size_t begin = std::min(difference.actualStepBegin, example.actual.size());
    const std::string_view theirs = std::string_view(example.actual).substr(begin, kLongestShown);
    const bool lineEndDue =
        difference.offset < reference.output.size() && reference.output[difference.offset] == '\n';
    out << "<p>" << whose << " wrote, from this round on (the first wrong byte marked):</p><pre>"
        << shown(theirs, difference.actualOffset - begin, lineEndDue)
        << (example.actual.size() - begin > kLongestShown ? "\u2026" : "") << "</pre>\n";
    if (example.actualStatus && *example.actualStatus != example.expectedStatus)
      out << "<p>It exits with status " << *example.actualStatus << ", not "
          << example.expectedStatus << ".</p>\n";
    else if (!example.actualStatus)
      out << "<p>It was stopped before it ended.</p>\n";
    out << "</div>\n";
  }
}

void writePageStart(std::ostream& out, const std::string& title) {
  out << "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<title>" << title << "</title>\n<style>" << kStyle
      << "</style>\n</head>\n<body>\n<main>\n";
}

std::string reportFileName(const std::string& student) {
  std::string name;
  for (std::size_t at = 0; at < student.size();) {
    const std::string_view rest = std::string_view(student).substr(at);
    const std::size_t length = printableCharacterLength(rest);
    const auto byte = static_cast<unsigned char>(student[at]);
    if (length > 0) {
      name.append(rest.substr(0, length));
      at += length;
    } else if (std::isalnum(byte) || byte == '-' || byte == '_' || (byte == '.' && at > 0)) {
      name += student[at++];
    } else {
      appendHex(name += '~', byte);
      ++at;
    }
  }
  if (name == "index" || name == "TestQueue") {
    std::string first;
    appendHex(first += '~', static_cast<unsigned char>(name[0]));
    name.replace(0, 1, first);
  }
  // Within 255 bytes, with ".html": the start, at a character's edge.
  constexpr std::size_t kLongest = 200;
  if (name.size() > kLongest) {
    std::size_t cut = kLongest - 20;
    while ((static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;
    std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a of the whole name
    for (const char c : student) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    name.resize(cut);
    name += "~~";
    for (int shift = 56; shift >= 0; shift -= 8)
      appendHex(name, static_cast<unsigned char>(hash >> shift));
  }
  return name + ".html";
}

std::vector<std::string> reportFileNames(const std::vector<ProgramVerdict>& verdicts) {
  std::set<std::string> taken;
  std::vector<std::string> names;
  for (const ProgramVerdict& verdict : verdicts) {
    const std::string named = verdict.name.substr(verdict.name.rfind('/') + 1);
    std::string name = reportFileName(named);
    for (int n = 2; !taken.insert(name).second; ++n)
      name = reportFileName(named + "-" + std::to_string(n));
    names.push_back(name);
  }
  return names;
}

std::string webPageLink(const std::string& input, std::size_t step) {
  return std::string(kWebPageName) + "#step=" + std::to_string(step) +
         "&input=" + linkEncoded(input);
}

void writeStudentReport(std::ostream& out, const ProgramVerdict& v, Feedback feedback) {
  const std::string name = markupEscaped(v.name);
  writePageStart(out, name + ": your queue program, judged");
  out << "<h1>" << name << ": your queue program, judged</h1>\n"
      << "<p>Verdict: <strong class=\"" << (v.verdict == Verdict::Pass ? "passed" : "failed")
      << "\">" << verdictName(v.verdict) << "</strong>";
  if (v.scored)
    out << ". Score: <strong>" << formatScore(v.score) << " of " << formatScore(v.maxScore)
        << "</strong>";
  out << ".</p>\n";
  if (v.verdict != Verdict::Pass && !v.detail.empty())
    out << "<p>" << markupEscaped(v.detail) << ".</p>\n";
  if (!v.compileErrors.empty())
    out << "<h2>What the compiler said</h2>\n<pre>" << shown(v.compileErrors) << "</pre>\n";
  if (!v.compileWarnings.empty() && feedback == Feedback::kFull)
    out << "<h2>What the compiler warned of</h2>\n<pre>" << shown(v.compileWarnings) << "</pre>\n";
  if (v.scored) {
    out << "<h2>Marks by behaviour</h2>\n<div class=\"table-wrap\"><table>\n"
        << "<thead><tr><th scope=\"col\">Behaviour</th><th scope=\"col\">What it checks</th>"
        << "<th scope=\"col\">Sessions</th><th scope=\"col\">Failed</th>"
        << "<th scope=\"col\">Mark</th></tr></thead>\n<tbody>\n";
    for (std::size_t b = 0; b < kBehaviourCount; ++b) {
      const BehaviourResult& result = v.behaviours[b];
      if (result.sessions == 0) continue;
      const auto behaviour = static_cast<Behaviour>(b);
      out << "<tr><th scope=\"row\">";
      if (result.counterexample && feedback != Feedback::kVerdict)
        out << "<a href=\"#" << behaviourId(behaviour) << "\">" << behaviourId(behaviour) << "</a>";
      else
        out << behaviourId(behaviour);
      out << "</th><td>It " << behaviourMeaning(behaviour) << "</td><td>" << result.sessions
          << "</td><td>" << result.failed << "</td><td class=\""
          << (result.passed ? "passed" : "failed") << "\">" << formatScore(result.mark()) << " of "
          << formatScore(result.weight) << (result.passed ? " (passed)" : " (failed)")
          << "</td></tr>\n";
    }
    out << "</tbody>\n</table></div>\n";
  }
  for (std::size_t b = 0; b < kBehaviourCount; ++b) {
    const BehaviourResult& result = v.behaviours[b];
    if (!result.counterexample) continue;
    // At every level the program's own words on standard error show.
    const std::string& errors = result.counterexample->errors;
    if (feedback == Feedback::kVerdict && errors.empty()) continue;
    const auto behaviour = static_cast<Behaviour>(b);
    out << "<section aria-labelledby=\"" << behaviourId(behaviour) << "\">\n<h2 id=\""
        << behaviourId(behaviour) << "\">" << behaviourId(behaviour) << ": it "
        << behaviourMeaning(behaviour) << "</h2>\n<p>It goes wrong in " << result.failed << " of "
        << result.sessions << " sessions."
        << (feedback == Feedback::kVerdict ? "" : " The smallest one found:") << "</p>\n";
    if (feedback != Feedback::kVerdict) drawSession(out, *result.counterexample, feedback);
    if (!errors.empty())
      out << "<p>What your program wrote to standard error (its first " << kErrorLinesShown
          << " lines at most):</p><pre class=\"errors\">"
          << shown(firstLines(errors, kErrorLinesShown)) << "</pre>\n";
    out << "</section>\n";
  }
  writePageEnd(out);
}

void writePageEnd(std::ostream& out) { out << "</main>\n</body>\n</html>\n"; }
