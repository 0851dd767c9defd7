#include "Options.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace {

[[noreturn]] void usageError(const std::string& what) {
  std::cerr << "testqueue-judge: " << what << " (see --help)\n";
  std::exit(2);
}

using K = ArgumentKind;
constexpr long long kNoBound = 0;

// text as a whole number from least to most; a usage error naming option
// otherwise. Checked before the option narrows it.
long long wholeNumber(const std::string& option, const char* text, long long least,
                      long long most) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < least || value > most)
    usageError(option + " takes a whole number from " + std::to_string(least) + " to " +
               std::to_string(most));
  return value;
}

// --shard I/N: the I-th of N parts.
void applyShard(Options& options, const Argument& argument) {
  const std::string& shard = argument.text;
  const std::size_t slash = shard.find('/');
  if (slash == std::string::npos) usageError("--shard takes I/N, as in 2/3");
  const auto part = [](const std::string& text, long long most) {
    return static_cast<int>(wholeNumber("--shard", text.c_str(), 1, most));
  };
  options.shardCount = part(shard.substr(slash + 1), 100000);
  options.shardIndex = part(shard.substr(0, slash), options.shardCount);
}

Feedback feedbackNamed(const std::string& name) {
  return name == "actual"    ? Feedback::kActual
         : name == "verdict" ? Feedback::kVerdict
                             : Feedback::kFull;
}

const std::vector<OptionRow> kOptions = {
    {"--random", "N", K::kWhole, 0, 10000000, "", "500", "", false, "N random sessions",
     [](Options& o, const Argument& a) { o.random = static_cast<int>(a.whole); }},
    {"--seed", "S", K::kWhole, 0, std::numeric_limits<long long>::max(), "", "",
     "a new one each run", false, "their seed; every run prints it, and --seed S repeats it",
     [](Options& o, const Argument& a) {
       o.seed = static_cast<std::uint64_t>(a.whole);
       o.seedGiven = true;
     }},
    {"--sessions-dir", "DIR", K::kText, kNoBound, kNoBound, "", "", "", false,
     "your own sessions too: every DIR/*.in (*.out are ignored)",
     [](Options& o, const Argument& a) { o.sessionsDir = a.text; }},
    {"--strict", "", K::kNone, kNoBound, kNoBound, "", "", "", false,
     "also what TestQueue decides where a faithful program may differ: numbers beyond 32 "
     "bits, the end of input, and slots that no insert has written (else any integer)",
     [](Options& o, const Argument&) { o.strict = true; }},
    {"--timeout", "SECONDS", K::kSeconds, kNoBound, kNoBound, "", "2", "", false,
     "CPU time a run may use, all its processes together",
     [](Options& o, const Argument& a) { o.timeoutSeconds = a.seconds; }},
    {"--wall-timeout", "SECONDS", K::kSeconds, kNoBound, kNoBound, "", "",
     "10 times --timeout, at least 20", false,
     "wall-clock time a run may take, for one that waits or sleeps",
     [](Options& o, const Argument& a) { o.wallTimeoutSeconds = a.seconds; }},
    {"--program-seconds", "S", K::kWhole, 0, 86400, "", "60", "60; 0: no limit", false,
     "once a run of a program has timed out, the time its runs may take in all before the "
     "rest are left out",
     [](Options& o, const Argument& a) { o.programSeconds = static_cast<int>(a.whole); }},
    {"--jobs", "N", K::kWhole, 1, 4096, "", "", "the cores the judge may use", false,
     "runs at once", [](Options& o, const Argument& a) { o.jobs = static_cast<int>(a.whole); }},
    {"--json", "FILE", K::kText, kNoBound, kNoBound, "", "", "", false, "the results as JSON",
     [](Options& o, const Argument& a) { o.json = a.text; }},
    {"--junit", "FILE", K::kText, kNoBound, kNoBound, "", "", "", false, "the results as JUnit XML",
     [](Options& o, const Argument& a) { o.junit = a.text; }},
    {"--allow-stderr", "", K::kNone, kNoBound, kNoBound, "", "", "", false,
     "let programs write to standard error (by default it fails)",
     [](Options& o, const Argument&) { o.allowStderr = true; }},
    {"--interpreter", "PATH", K::kText, kNoBound, kNoBound, "", "", "", false,
     "scripts may name PATH on their #! line too (besides sh, bash, python3, perl, ruby, "
     "node, php, lua and the like)",
     [](Options& o, const Argument& a) { o.interpreters.push_back(a.text); }},
    {"--no-sandbox", "", K::kNone, kNoBound, kNoBound, "", "", "", false,
     "run without bubblewrap, with limits only",
     [](Options& o, const Argument&) { o.sandbox = false; }},
    {"--require-sandbox", "", K::kNone, kNoBound, kNoBound, "", "", "", false,
     "refuse to judge where bubblewrap cannot make namespaces",
     [](Options& o, const Argument&) { o.requireSandbox = true; }},
    {"--run-user", "UID", K::kWhole, 1, 4000000000LL, "", "", "2000000000", false,
     "as root, each worker's runs take a user of their own, from UID on",
     [](Options& o, const Argument& a) { o.runUser = static_cast<unsigned>(a.whole); }},
    {"--no-shrink", "", K::kNone, kNoBound, kNoBound, "", "", "", false,
     "explain the failing session as it is", [](Options& o, const Argument&) { o.shrink = false; }},
    {"--shrink-seconds", "S", K::kWhole, 0, 3600, "", "10", "", false,
     "CPU time shrinking one failing session may take",
     [](Options& o, const Argument& a) { o.shrinkSeconds = static_cast<int>(a.whole); }},
    {"--save-sessions", "DIR", K::kText, kNoBound, kNoBound, "", "", "", false,
     "write every session's input to DIR/NAME.in, then judge",
     [](Options& o, const Argument& a) { o.saveSessions = a.text; }},
    {"--score", "", K::kNone, kNoBound, kNoBound, "", "", "", true,
     "run every session and mark each behaviour (implied by --class, --gradebook, "
     "--gradescope and --html)",
     [](Options& o, const Argument&) { o.score = true; }},
    {"--weights", "FILE", K::kText, kNoBound, kNoBound, "", "", "1 each", true,
     "a behaviour's weight, \"id weight\" a line",
     [](Options& o, const Argument& a) { o.weights = a.text; }},
    {"--class", "DIR", K::kText, kNoBound, kNoBound, "", "", "", true,
     "each subfolder of DIR is a student, named by it: built with its Makefile or "
     "CMakeLists.txt, or its one executable file, or its C or C++ sources compiled "
     "together, or its one script",
     [](Options& o, const Argument& a) { o.classDir = a.text; }},
    {"--shard", "I/N", K::kText, kNoBound, kNoBound, "", "", "", true,
     "only the I-th of N equal parts of the class, all judged with the same --seed", applyShard},
    {"--source-mib", "N", K::kWhole, 1, 1024, "", "1", "", true,
     "the most a student's source file may hold, in MiB",
     [](Options& o, const Argument& a) { o.sourceMib = static_cast<int>(a.whole); }},
    {"--submission-mib", "N", K::kWhole, 1, 4096, "", "16", "", true,
     "the most a student's folder may hold in all, in MiB",
     [](Options& o, const Argument& a) { o.submissionMib = static_cast<int>(a.whole); }},
    {"--merge", "", K::kNone, kNoBound, kNoBound, "", "", "", true,
     "read the JSON reports given and report them as one run",
     [](Options& o, const Argument&) { o.merge = true; }},
    {"--gradebook", "FILE", K::kText, kNoBound, kNoBound, "", "", "", true,
     "a CSV: student,verdict,score,max_score,failed",
     [](Options& o, const Argument& a) { o.gradebook = a.text; }},
    {"--gradescope", "FILE", K::kText, kNoBound, kNoBound, "", "", "", true,
     "Gradescope's results.json, for the one program judged",
     [](Options& o, const Argument& a) { o.gradescope = a.text; }},
    {"--html", "DIR", K::kText, kNoBound, kNoBound, "", "", "", true,
     "a report each student can read, DIR/NAME.html, and the class's DIR/index.html",
     [](Options& o, const Argument& a) { o.html = a.text; }},
    {"--web-page", "FILE", K::kText, kNoBound, kNoBound, "", "", "the one installed, if any", true,
     "the one-file web page, copied beside the HTML reports for their links",
     [](Options& o, const Argument& a) { o.webPage = a.text; }},
    {"--feedback", "WHAT", K::kChoice, kNoBound, kNoBound, "full|actual|verdict", "full", "", true,
     "what students see in HTML, Gradescope and JUnit: full, actual (their own output, not "
     "the expected) or verdict (only the behaviours failed)",
     [](Options& o, const Argument& a) { o.feedback = feedbackNamed(a.text); }},
    {"--visibility", "WHEN", K::kChoice, kNoBound, kNoBound,
     "visible|hidden|after_due_date|after_published", "visible", "", true,
     "when Gradescope shows students each behaviour's test and its output: visible, "
     "hidden, after_due_date or after_published; the score stays visible",
     [](Options& o, const Argument& a) { o.visibility = a.text; }},
};

// Seconds, more than 0 and at most an hour, to the millisecond.
double seconds(const OptionRow& row, const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= 0.001) || value > 3600)
    usageError(std::string(row.name) + " takes seconds, from 0.001 to 3600");
  return value;
}

// "a, b or c" from "a|b|c".
std::string choicesSaid(const std::string& choices) {
  std::string said = choices;
  const std::size_t last = said.rfind('|');
  if (last != std::string::npos) said.replace(last, 1, " or ");
  for (std::size_t bar; (bar = said.find('|')) != std::string::npos;) said.replace(bar, 1, ", ");
  return said;
}

Argument argumentOf(const OptionRow& row, const char* text) {
  Argument argument;
  argument.text = text;
  if (row.kind == K::kWhole) argument.whole = wholeNumber(row.name, text, row.least, row.most);
  if (row.kind == K::kSeconds) argument.seconds = seconds(row, text);
  if (row.kind == K::kChoice &&
      ("|" + std::string(row.choices) + "|").find("|" + argument.text + "|") == std::string::npos)
    usageError(std::string(row.name) + " takes " + choicesSaid(row.choices));
  return argument;
}

const OptionRow* optionNamed(const std::string& name) {
  for (const OptionRow& row : kOptions)
    if (name == row.name) return &row;
  return nullptr;
}

// A seed no student can know before the run: from the kernel's random
// bytes, within what --seed takes back.
std::uint64_t freshSeed() {
  std::uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, 0) != sizeof seed)
    seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return seed & static_cast<std::uint64_t>(std::numeric_limits<long long>::max());
}

// What the options must agree on, once all are read.
void checkTogether(Options& options) {
  if (options.merge) {
    if (options.programs.empty()) usageError("--merge needs the JSON reports to merge");
    if (!options.classDir.empty()) usageError("--merge reads reports, not a --class");
  } else if (!options.classDir.empty()) {
    if (!options.programs.empty()) usageError("--class judges its folder's programs, not others");
  } else if (options.programs.empty()) {
    usageError("no PROGRAM to judge");
  }
  if (options.shardCount > 1 && options.classDir.empty()) usageError("--shard divides a --class");
  if (options.shardCount > 1 && !options.seedGiven)
    usageError("--shard needs --seed: every shard must judge with the same sessions");
  if (!options.seedGiven) options.seed = freshSeed();
  options.score = options.score || !options.classDir.empty() || !options.gradebook.empty() ||
                  !options.gradescope.empty() || !options.html.empty() || !options.weights.empty();
  if (options.requireSandbox && !options.sandbox)
    usageError("--require-sandbox and --no-sandbox ask for opposite things");
}

constexpr std::size_t kHelpColumn = 22;

// help, wrapped to 80 columns from kHelpColumn.
void appendHelp(std::string& text, std::string help) {
  constexpr std::size_t kColumn = kHelpColumn;
  constexpr std::size_t kWidth = 80;
  std::size_t column = text.size() - text.rfind('\n') - 1;
  while (!help.empty()) {
    std::size_t cut = help.size();
    if (column + cut > kWidth) {
      cut = help.rfind(' ', kWidth - column);
      if (cut == std::string::npos || cut == 0) cut = help.find(' ');
      if (cut == std::string::npos) cut = help.size();
    }
    text += help.substr(0, cut);
    help.erase(0, cut == help.size() ? cut : cut + 1);
    if (!help.empty()) text += "\n" + std::string(kColumn, ' ');
    column = kColumn;
  }
  text += "\n";
}

}  // namespace

const std::vector<OptionRow>& optionTable() { return kOptions; }

std::string defaultShown(const OptionRow& row) {
  return *row.defaultText ? row.defaultText : row.initial;
}

std::string usageText() {
  std::string text =
      "usage: testqueue-judge [options] PROGRAM...\n"
      "       testqueue-judge [options] --class DIR\n"
      "       testqueue-judge [report options] --merge REPORT.json...\n"
      "Runs each PROGRAM on the same sessions and compares every byte it writes,\n"
      "and its exit status, with what TestQueue does. A PROGRAM may be a source:\n"
      "*.c, *.cpp and *.cc are compiled (CC, CXX, CFLAGS, CXXFLAGS), *.py and *.sh\n"
      "run as scripts. A folder is a student's: the one program in it.\n"
      "\n";
  bool course = false;
  for (const OptionRow& row : kOptions) {
    if (row.forCourses && !course) text += "\nFor a course:\n";
    course = row.forCourses;
    const std::string name =
        std::string("  ") + row.name + (*row.argument ? " " : "") + row.argument;
    text += name + std::string(name.size() < kHelpColumn ? kHelpColumn - name.size() : 2, ' ');
    // A default is never cut from its word: its spaces are kept as \x1f
    // while the help is wrapped.
    std::string shown = defaultShown(row);
    for (char& c : shown) c = c == ' ' ? '\x1f' : c;
    appendHelp(text, row.help + (shown.empty() ? "" : " (default\x1f" + shown + ")"));
  }
  for (char& c : text) c = c == '\x1f' ? ' ' : c;
  return text +
         "  --help, --version\n"
         "\n"
         "Exit status: 0 every program passed, 1 some did not, 2 a usage or set-up error.\n";
}

Options parseOptions(int argc, char** argv) {
  Options options;
  for (const OptionRow& row : kOptions)
    if (*row.initial) row.apply(options, argumentOf(row, row.initial));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << usageText();
      std::exit(0);
    }
    if (arg == "--version") {
      std::cout << "testqueue-judge " << TESTQUEUE_VERSION << "\n";
      std::exit(0);
    }
    if (arg == "--") {
      for (++i; i < argc; ++i) options.programs.emplace_back(argv[i]);
    } else if (const OptionRow* row = optionNamed(arg)) {
      if (row->kind != K::kNone && i + 1 >= argc) usageError(arg + " needs a value");
      row->apply(options, row->kind == K::kNone ? Argument{} : argumentOf(*row, argv[++i]));
    } else if (arg.size() > 1 && arg[0] == '-') {
      usageError("unknown option " + arg);
    } else {
      options.programs.push_back(arg);
    }
  }
  checkTogether(options);
  return options;
}
