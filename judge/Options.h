#ifndef OPTIONS_H
#define OPTIONS_H

// The judge's command line. One table of options (name, argument, bounds,
// default, help) makes the parser and --help, and the manual page's option
// list is held against it by the tests.

#include <cstdint>
#include <string>
#include <vector>

#include "reports/Report.h"

// What the command line asked for. The defaults of the options that take
// a value are the table's.
struct Options {
  std::vector<std::string> programs;
  int random = 0;
  std::uint64_t seed = 0;
  bool seedGiven = false;
  std::string sessionsDir;
  bool strict = false;
  double timeoutSeconds = 0;
  double wallTimeoutSeconds = 0;  // 0: defaultWallTime
  int programSeconds = 0;
  int jobs = 0;
  std::string json;
  std::string junit;
  bool sandbox = true;
  bool shrink = true;
  std::string saveSessions;
  std::vector<std::string> interpreters;
  bool allowStderr = false;
  int shrinkSeconds = 0;
  bool requireSandbox = false;
  unsigned runUser = 0;
  bool score = false;
  std::string weights;
  std::string classDir;
  int shardIndex = 1;
  int shardCount = 1;
  int sourceMib = 0;
  int submissionMib = 0;
  bool merge = false;
  std::string gradebook;
  std::string gradescope;
  std::string html;
  std::string webPage;
  Feedback feedback = Feedback::kFull;
  std::string visibility = "visible";
};

// How an option's argument is read and checked.
enum class ArgumentKind {
  kNone,     // a flag
  kWhole,    // a whole number from least to most
  kSeconds,  // seconds, from 0.001 to 3600
  kText,     // a path or other text, as it is
  kChoice,   // one of choices, separated by |
};

// The argument, read and checked.
struct Argument {
  long long whole = 0;
  double seconds = 0;
  std::string text;
};

// One option of the table.
struct OptionRow {
  const char* name;      // "--random"
  const char* argument;  // its name in --help, "N"; "" for a flag
  ArgumentKind kind;
  long long least, most;    // kWhole's bounds
  const char* choices;      // kChoice's, as in "full|actual|verdict"
  const char* initial;      // the argument taken before the command line's; "" for none
  const char* defaultText;  // the default in words, where initial does not say it
  bool forCourses;          // listed under "For a course:"
  const char* help;         // without the default
  void (*apply)(Options& options, const Argument& argument);
};

// Every option, in the order --help lists them.
const std::vector<OptionRow>& optionTable();

// The options of a command line. A usage error prints one line and exits
// with status 2; --help and --version print and exit with status 0.
Options parseOptions(int argc, char** argv);

// --help's text, made from the table.
std::string usageText();

// An option's default as --help and the manual say it; "" for none.
std::string defaultShown(const OptionRow& row);

#endif
