#ifndef HTMLREPORT_H
#define HTMLREPORT_H

// A report a student can read, in one file that loads nothing: the
// verdict, the marks by behaviour, and each failed behaviour's session
// drawn round by round, the queue's five slots with front and rear, what
// was typed, what was expected and what the program did, the first
// differing byte marked and the invisible ones shown. Each session links
// to the web page, which replays it.

#include <ostream>
#include <string>

#include "Judge.h"
#include "reports/Report.h"

// The web page the reports link to, beside them.
constexpr const char* kWebPageName = "TestQueue.html";

// The opening of a report's page, with its title (markup already), up to
// where its main part starts; it ends with writePageEnd.
void writePageStart(std::ostream& out, const std::string& title);
void writePageEnd(std::ostream& out);

// One failed behaviour's session, round by round up to the one charged,
// with a link that opens it in the web page. With Feedback::kActual the
// queue and the expected answers stay out: they are the reference's. whose
// (markup) names whose program wrote what is shown.
void drawSession(std::ostream& out, const Counterexample& example, Feedback feedback,
                 const std::string& whose = "Your program");

void writeStudentReport(std::ostream& out, const ProgramVerdict& verdict, Feedback feedback);

// A file name for a student's report, one that no other name gives: its
// ASCII letters, digits, '-', '_' and '.' (but a first one), and its
// other characters (Γ, é) as they are; any other byte, '~' among them, as
// ~hh; and ".html" after it. A name that would take the overview's or the
// web page's gets its first letter as ~hh too. One too long for a file
// keeps its start, then ~~ and a hash of the whole.
std::string reportFileName(const std::string& student);

// Each verdict's report file: named by its student, or by its program's
// file, and taken by no other report (programs named alike get -2, -3).
std::vector<std::string> reportFileNames(const std::vector<ProgramVerdict>& verdicts);

// The web page's address of a session: the page beside the report, the
// session's bytes and the step in view in its fragment.
std::string webPageLink(const std::string& input, std::size_t step);

#endif
