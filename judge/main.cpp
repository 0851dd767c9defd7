// testqueue-judge: grades programs that claim to be TestQueue against the
// program's own menu, run in-process as the reference.

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Judge.h"
#include "WholeFile.h"
#include "class/ClassFolder.h"
#include "reports/HtmlReport.h"
#include "reports/Merge.h"
#include "reports/Overview.h"
#include "reports/Report.h"
#include "running/Orphans.h"
#include "running/ProgramRunner.h"
#include "sessions/Coverage.h"
#include "sessions/Sessions.h"

namespace {

constexpr std::uint64_t kDefaultSeed = 20261224;

const char kUsage[] =
    "usage: testqueue-judge [options] PROGRAM...\n"
    "       testqueue-judge [options] --class DIR\n"
    "       testqueue-judge [report options] --merge REPORT.json...\n"
    "Runs each PROGRAM on the same sessions and compares every byte it writes,\n"
    "and its exit status, with what TestQueue does. A PROGRAM may be a source:\n"
    "*.c, *.cpp and *.cc are compiled (CC, CXX, CFLAGS, CXXFLAGS), *.py and *.sh\n"
    "run as scripts. A folder is a student's: the one program in it.\n"
    "\n"
    "  --random N          N random sessions (default 500)\n"
    "  --seed S            their seed (default 20261224); every run prints it\n"
    "  --sessions-dir DIR  your own sessions too: every DIR/*.in (*.out are ignored)\n"
    "  --strict            also what TestQueue decides where a faithful program may\n"
    "                      differ: numbers beyond 32 bits, the end of input, and\n"
    "                      slots that no insert has written (else any integer)\n"
    "  --timeout SECONDS   CPU time a run may use, all its processes together\n"
    "                      (default 2)\n"
    "  --wall-timeout SECONDS  wall-clock time a run may take, for one that waits\n"
    "                      or sleeps (default 10 times --timeout, at least 20)\n"
    "  --program-seconds S once a run of a program has timed out, the time its\n"
    "                      runs may take in all before the rest are left out\n"
    "                      (default 60; 0: no limit)\n"
    "  --jobs N            runs at once (default: the number of cores)\n"
    "  --json FILE         the results as JSON\n"
    "  --junit FILE        the results as JUnit XML\n"
    "  --allow-stderr      let programs write to standard error (by default it fails)\n"
    "  --interpreter PATH  scripts may name PATH on their #! line too (besides sh,\n"
    "                      bash, python3, perl, ruby, node, php, lua and the like)\n"
    "  --no-sandbox        run without bubblewrap, with limits only\n"
    "  --require-sandbox   refuse to judge where bubblewrap cannot make namespaces\n"
    "  --run-user UID      as root, each worker's runs take a user of their own,\n"
    "                      from UID on (default 2000000000)\n"
    "  --no-shrink         explain the failing session as it is\n"
    "  --shrink-seconds S  CPU time shrinking one failing session may take (default 10)\n"
    "  --save-sessions DIR write every session's input to DIR/NAME.in, then judge\n"
    "\n"
    "For a course:\n"
    "  --score             run every session and mark each behaviour (implied by\n"
    "                      --class, --gradebook, --gradescope and --html)\n"
    "  --weights FILE      a behaviour's weight, \"id weight\" a line (default 1 each)\n"
    "  --class DIR         each subfolder of DIR is a student, named by it, with one\n"
    "                      executable file or one source file\n"
    "  --shard I/N         only the I-th of N equal parts of the class\n"
    "  --merge             read the JSON reports given and report them as one run\n"
    "  --gradebook FILE    a CSV: student,verdict,score,max_score,failed\n"
    "  --gradescope FILE   Gradescope's results.json, for the one program judged\n"
    "  --html DIR          a report each student can read, DIR/NAME.html\n"
    "  --web-page FILE     the one-file web page, copied beside the HTML reports\n"
    "                      for their links (default: the one installed, if any)\n"
    "  --feedback WHAT     what students see in HTML, Gradescope and JUnit: full\n"
    "                      (default), actual (their own output, not the expected),\n"
    "                      or verdict (only the behaviours failed)\n"
    "  --visibility WHEN   when Gradescope shows students each behaviour's test and\n"
    "                      its output: visible (default), after_due_date,\n"
    "                      after_published or hidden; the score stays visible\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 every program passed, 1 some did not, 2 a usage or set-up error.\n";

struct Options {
  std::vector<std::string> programs;
  int random = 500;
  std::uint64_t seed = kDefaultSeed;
  std::string sessionsDir;
  bool strict = false;
  double timeoutSeconds = 2;
  double wallTimeoutSeconds = 0;  // 0: defaultWallTime
  int programSeconds = 60;
  int jobs = 0;
  std::string json;
  std::string junit;
  bool sandbox = true;
  bool shrink = true;
  std::string saveSessions;
  std::vector<std::string> interpreters;
  bool allowStderr = false;
  int shrinkSeconds = 10;
  bool requireSandbox = false;
  unsigned runUser = 0;
  bool score = false;
  std::string weights;
  std::string classDir;
  int shardIndex = 1;
  int shardCount = 1;
  bool merge = false;
  std::string gradebook;
  std::string gradescope;
  std::string html;
  std::string webPage;
  Feedback feedback = Feedback::kFull;
  std::string visibility = "visible";
};

[[noreturn]] void usageError(const std::string& what) {
  std::cerr << "testqueue-judge: " << what << " (see --help)\n";
  std::exit(2);
}

// A whole number from least to most, checked before the caller narrows it.
long long number(const std::string& option, const char* text, long long least, long long most) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < least || value > most)
    usageError(option + " takes a whole number from " + std::to_string(least) + " to " +
               std::to_string(most));
  return value;
}

// Seconds, more than 0 and at most an hour, to the millisecond.
double seconds(const std::string& option, const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= 0.001) || value > 3600)
    usageError(option + " takes seconds, from 0.001 to 3600");
  return value;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> const char* {
      if (i + 1 >= argc) usageError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--version") {
      std::cout << "testqueue-judge " << TESTQUEUE_VERSION << "\n";
      std::exit(0);
    } else if (arg == "--random") {
      options.random = static_cast<int>(number(arg, value(), 0, 10000000));
    } else if (arg == "--seed") {
      options.seed = static_cast<std::uint64_t>(
          number(arg, value(), 0, std::numeric_limits<long long>::max()));
    } else if (arg == "--sessions-dir") {
      options.sessionsDir = value();
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--timeout") {
      options.timeoutSeconds = seconds(arg, value());
    } else if (arg == "--wall-timeout") {
      options.wallTimeoutSeconds = seconds(arg, value());
    } else if (arg == "--program-seconds") {
      options.programSeconds = static_cast<int>(number(arg, value(), 0, 86400));
    } else if (arg == "--jobs") {
      options.jobs = static_cast<int>(number(arg, value(), 1, 4096));
    } else if (arg == "--json") {
      options.json = value();
    } else if (arg == "--junit") {
      options.junit = value();
    } else if (arg == "--shrink-seconds") {
      options.shrinkSeconds = static_cast<int>(number(arg, value(), 0, 3600));
    } else if (arg == "--allow-stderr") {
      options.allowStderr = true;
    } else if (arg == "--interpreter") {
      options.interpreters.emplace_back(value());
    } else if (arg == "--no-sandbox") {
      options.sandbox = false;
    } else if (arg == "--require-sandbox") {
      options.requireSandbox = true;
    } else if (arg == "--run-user") {
      options.runUser = static_cast<unsigned>(number(arg, value(), 1, 4000000000LL));
    } else if (arg == "--save-sessions") {
      options.saveSessions = value();
    } else if (arg == "--no-shrink") {
      options.shrink = false;
    } else if (arg == "--score") {
      options.score = true;
    } else if (arg == "--weights") {
      options.weights = value();
    } else if (arg == "--class") {
      options.classDir = value();
    } else if (arg == "--shard") {
      const std::string shard = value();
      const std::size_t slash = shard.find('/');
      if (slash == std::string::npos) usageError("--shard takes I/N, as in 2/3");
      options.shardCount =
          static_cast<int>(number(arg, shard.substr(slash + 1).c_str(), 1, 100000));
      options.shardIndex =
          static_cast<int>(number(arg, shard.substr(0, slash).c_str(), 1, options.shardCount));
    } else if (arg == "--merge") {
      options.merge = true;
    } else if (arg == "--gradebook") {
      options.gradebook = value();
    } else if (arg == "--gradescope") {
      options.gradescope = value();
    } else if (arg == "--html") {
      options.html = value();
    } else if (arg == "--web-page") {
      options.webPage = value();
    } else if (arg == "--feedback") {
      const std::string what = value();
      if (what == "full")
        options.feedback = Feedback::kFull;
      else if (what == "actual")
        options.feedback = Feedback::kActual;
      else if (what == "verdict")
        options.feedback = Feedback::kVerdict;
      else
        usageError("--feedback takes full, actual or verdict");
    } else if (arg == "--visibility") {
      options.visibility = value();
      if (!gradescopeVisibility(options.visibility))
        usageError("--visibility takes visible, hidden, after_due_date or after_published");
    } else if (arg == "--") {
      for (++i; i < argc; ++i) options.programs.emplace_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      usageError("unknown option " + arg);
    } else {
      options.programs.push_back(arg);
    }
  }
  if (options.merge) {
    if (options.programs.empty()) usageError("--merge needs the JSON reports to merge");
    if (!options.classDir.empty()) usageError("--merge reads reports, not a --class");
  } else if (!options.classDir.empty()) {
    if (!options.programs.empty()) usageError("--class judges its folder's programs, not others");
  } else if (options.programs.empty()) {
    usageError("no PROGRAM to judge");
  }
  if (options.shardCount > 1 && options.classDir.empty()) usageError("--shard divides a --class");
  options.score = options.score || !options.classDir.empty() || !options.gradebook.empty() ||
                  !options.gradescope.empty() || !options.html.empty() || !options.weights.empty();
  if (options.requireSandbox && !options.sandbox)
    usageError("--require-sandbox and --no-sandbox ask for opposite things");
  return options;
}

int coresAvailable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
  return 1;
}

// Refuses, before any grading, a report file that could not be written
// after it: an existing file without write permission, or a folder that
// does not exist or cannot take a new file.
void checkWritable(const std::string& option, const std::string& path) {
  if (path.empty()) return;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const bool writable = access(path.c_str(), F_OK) == 0 ? access(path.c_str(), W_OK) == 0
                                                        : access(folder.c_str(), W_OK | X_OK) == 0;
  if (!writable)
    throw std::runtime_error("cannot write the " + option + " file " + path + ": " +
                             std::strerror(errno));
}

// The limits every run is held to, in one line, and which of them do not
// hold here.
std::string limitsLine(const JudgeSettings& settings, const SandboxPlan& plan) {
  std::ostringstream line;
  const RunLimits& limits = settings.limits;
  const bool whole = plan.cgroups.usable();
  line << "limits: " << limits.cpuTime.count() << " ms of CPU time a run ("
       << limits.wallTime.count() << " ms of wall-clock time), " << (kRunMemoryBytes >> 20)
       << " MiB of memory, " << (kRunFileBytes >> 20) << " MiB a file, ";
  if (const unsigned first = runUserBase(settings, plan); first != 0)
    line << kRunProcesses << " processes of each worker's own user (from " << first << " on)";
  else if (whole)
    line << kRunProcesses << " processes a run";
  else if (geteuid() == 0)
    line << "processes not limited (the judge runs as root, and bubblewrap works for root alone)";
  else
    line << kRunProcesses << " processes a run, beyond those your user runs already";
  line << (plan.bwrap.empty() ? "; files: whatever your user may write"
                              : "; files: 64 MiB in the sandbox's /tmp");
  if (whole)
    line << "; memory, processes and CPU time count for each run as a whole (a cgroup)";
  else
    line << "; no cgroup (" << plan.cgroups.why
         << "): memory counts a process at a time, CPU time only for what a run has not lost";
  return line.str();
}

// What the runs need of this machine, named when it is missing: a set-up
// error, not a verdict on every program.
void checkSetUp(const SandboxPlan& plan) {
  if (access("/dev/null", R_OK | W_OK) != 0)
    throw std::runtime_error(std::string("cannot use /dev/null (is /dev mounted?): ") +
                             std::strerror(errno));
  if (access("/proc/self/stat", R_OK) != 0)
    throw std::runtime_error(std::string("cannot read /proc (is it mounted?): ") +
                             std::strerror(errno));
  if (plan.bwrap.empty()) {
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
      throw std::runtime_error("cannot make the runs' folders in " + folder +
                               " (TMPDIR, else /tmp): " + std::strerror(errno));
  }
}

void writeFile(const std::string& path, void (*write)(std::ostream&, const JudgeSummary&),
               const JudgeSummary& summary) {
  std::ostringstream text;
  write(text, summary);
  writeWholeFile(path, text.str());
}

// The one-file web page that the HTML reports link to: the one given, else
// one installed beside the judge.
std::string webPageToCopy(const Options& options) {
  if (!options.webPage.empty()) return options.webPage;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  for (const std::filesystem::path& candidate :
       {self.parent_path().parent_path() / "share/testqueue" / kWebPageName,
        std::filesystem::path("/usr/share/testqueue") / kWebPageName})
    if (!error && std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  return "";
}

// Each verdict's report file: named by its student, or by its program's
// file, and taken by no other report, nor by the overview or the page.
std::vector<std::string> reportFileNames(const std::vector<ProgramVerdict>& verdicts) {
  std::set<std::string> taken = {kOverviewName, kWebPageName};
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

// Every report asked for, from one summary: the judge's own run's or the
// merged shards'.
void writeReports(const Options& options, const JudgeSummary& summary) {
  const char* noColor = std::getenv("NO_COLOR");
  const bool colour = isatty(STDOUT_FILENO) && (noColor == nullptr || *noColor == '\0');
  writeHumanReport(std::cout, summary, colour);
  if (!options.json.empty()) writeFile(options.json, writeJsonReport, summary);
  if (!options.junit.empty()) writeFile(options.junit, writeJunitReport, summary);
  if (!options.gradebook.empty()) writeFile(options.gradebook, writeGradebook, summary);
  if (!options.gradescope.empty()) writeFile(options.gradescope, writeGradescopeResults, summary);
  if (!options.html.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.html, error);
    if (error) throw std::runtime_error("cannot make the folder " + options.html);
    const std::vector<std::string> names = reportFileNames(summary.verdicts);
    for (std::size_t p = 0; p < names.size(); ++p) {
      std::ostringstream report;
      writeStudentReport(report, summary.verdicts[p], summary.feedback, summary.strict);
      writeWholeFile(options.html + "/" + names[p], report.str());
    }
    std::ostringstream overview;
    writeClassOverview(overview, summary, names);
    writeWholeFile(options.html + "/" + kOverviewName, overview.str());
    if (const std::string page = webPageToCopy(options); !page.empty()) {
      std::filesystem::copy_file(page, options.html + "/" + kWebPageName,
                                 std::filesystem::copy_options::overwrite_existing, error);
      if (error)
        throw std::runtime_error("cannot copy the web page " + page + ": " + error.message());
    }
  }
  std::cout.flush();
}

// Gradescope's results are one submission's.
void checkOneForGradescope(const Options& options, std::size_t programs) {
  if (!options.gradescope.empty() && programs != 1)
    throw std::runtime_error("--gradescope writes the results of one program, not " +
                             std::to_string(programs));
}

int exitStatus(const JudgeSummary& summary) {
  for (const ProgramVerdict& verdict : summary.verdicts)
    if (verdict.verdict != Verdict::Pass) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kRunnerFlag) == 0) return runnerMain(argc, argv);
  // A program that stops reading must not kill the judge.
  std::signal(SIGPIPE, SIG_IGN);
  // What a run leaves behind when it kills its runner comes to the judge,
  // which kills it.
  adoptOrphans();
  const Options options = parse(argc, argv);
  try {
    checkWritable("--json", options.json);
    checkWritable("--junit", options.junit);
    checkWritable("--gradebook", options.gradebook);
    checkWritable("--gradescope", options.gradescope);
    if (options.merge) {
      std::vector<JudgeSummary> reports;
      for (const std::string& path : options.programs) reports.push_back(readJsonReport(path));
      JudgeSummary merged = mergeReports(reports);
      merged.feedback = options.feedback;
      merged.testVisibility = options.visibility;
      checkOneForGradescope(options, merged.verdicts.size());
      writeReports(options, merged);
      return exitStatus(merged);
    }
    std::vector<Submission> submissions;
    if (!options.classDir.empty()) {
      submissions =
          shardOf(readClassFolder(options.classDir), options.shardIndex, options.shardCount);
    } else {
      // A folder given as a program is one student's: its one program.
      for (const std::string& program : options.programs)
        submissions.push_back(std::filesystem::is_directory(program)
                                  ? readSubmission(program, program)
                                  : Submission{program, program, ""});
    }
    checkOneForGradescope(options, submissions.size());
    std::vector<Session> sessions;
    std::vector<std::string> teacherMisses;
    if (!options.sessionsDir.empty()) {
      sessions = teacherSessions(options.sessionsDir);
      if (sessions.empty())
        throw std::runtime_error("no *.in session file in " + options.sessionsDir);
      Coverage coverage;
      std::vector<std::string> decidedByThisProgram;
      for (const Session& session : sessions) {
        const ReferenceRun run = runReference(session.input);
        coverage.add(run);
        if (!fixedForEveryProgram(run)) decidedByThisProgram.push_back(session.name);
      }
      teacherMisses = coverage.missing();
      for (const std::string& name : decidedByThisProgram)
        teacherMisses.push_back("your session " + name +
                                " asks what only TestQueue decides (the end of input, a number "
                                "beyond 32 bits, or a choice before the first create): a "
                                "faithful program may answer it otherwise");
    }
    for (Session& session : tourSessions()) sessions.push_back(std::move(session));
    for (Session& session : randomSessions(options.seed, options.random))
      sessions.push_back(std::move(session));
    if (options.strict)
      for (Session& session : strictSessions(options.seed, std::max(options.random / 5, 20)))
        sessions.push_back(std::move(session));

    if (!options.saveSessions.empty())
      for (const Session& session : sessions) {
        const std::string name =
            session.kind == SessionKind::Teacher ? session.name : session.name + ".in";
        writeWholeFile(options.saveSessions + "/" + name, session.input);
      }

    std::string warning;
    const SandboxPlan plan = planSandbox(options.sandbox, &warning);
    if (options.requireSandbox && plan.bwrap.empty())
      throw std::runtime_error("refused to judge without the sandbox (--require-sandbox): " +
                               warning);
    if (!warning.empty()) std::cerr << "testqueue-judge: warning: " << warning << "\n";
    checkSetUp(plan);
    JudgeSettings settings;
    settings.limits.cpuTime =
        std::chrono::milliseconds(std::llround(options.timeoutSeconds * 1000));
    settings.limits.wallTime =
        options.wallTimeoutSeconds > 0
            ? std::chrono::milliseconds(std::llround(options.wallTimeoutSeconds * 1000))
            : defaultWallTime(settings.limits.cpuTime);
    settings.programTime = std::chrono::seconds(options.programSeconds);
    settings.strict = options.strict;
    settings.interpreters = options.interpreters;
    settings.allowStderr = options.allowStderr;
    settings.shrinkTime = std::chrono::seconds(options.shrinkSeconds);
    settings.runUserBase = options.runUser;
    settings.jobs = options.jobs > 0 ? options.jobs : coresAvailable();
    settings.shrink = options.shrink;
    settings.score = options.score;
    if (!options.weights.empty()) settings.weights = readWeights(options.weights);
    settings.build = buildSettingsFromEnvironment();

    std::cout << "testqueue-judge " << TESTQUEUE_VERSION << ": " << sessions.size()
              << " sessions (seed " << options.seed << (options.strict ? ", strict" : "")
              << "), sandbox: " << (plan.bwrap.empty() ? "limits only" : "bubblewrap") << "\n"
              << limitsLine(settings, plan) << "\n"
              << std::flush;
    JudgeSummary summary;
    ClassJudged judged = judgeSubmissions(submissions, sessions, plan, settings);
    summary.verdicts = std::move(judged.verdicts);
    summary.groups = std::move(judged.groups);
    const JudgeTiming& timing = judged.timing;
    std::size_t built = 0;
    for (const Submission& submission : submissions)
      if (submission.problem.empty() && sourceLanguage(submission.program)) ++built;
    if (built > 0)
      std::cout << "built " << built << (built == 1 ? " source" : " sources") << " in "
                << timing.buildMilliseconds << " ms, then judged in " << timing.judgeMilliseconds
                << " ms\n";
    summary.seed = options.seed;
    summary.strict = options.strict;
    summary.sandbox = plan.bwrap.empty() ? "limits-only" : "bubblewrap";
    summary.cpuLimitMilliseconds = settings.limits.cpuTime.count();
    summary.wallLimitMilliseconds = settings.limits.wallTime.count();
    summary.programLimitMilliseconds = settings.programTime.count();
    summary.wholeRunLimits = plan.cgroups.usable();
    summary.sessionCount = sessions.size();
    summary.kinds = kindsOf(sessions);
    summary.teacherMisses = teacherMisses;
    summary.feedback = options.feedback;
    summary.testVisibility = options.visibility;
    writeReports(options, summary);
    return exitStatus(summary);
  } catch (const std::exception& error) {
    std::cerr << "testqueue-judge: " << error.what() << "\n";
    return 2;
  }
}
