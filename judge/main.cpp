// testqueue-judge: grades programs that claim to be TestQueue against the
// program's own menu, run in-process as the reference.

#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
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
#include "Options.h"
#include "Quoting.h"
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
  // A report is written beside itself, then renamed into place: its
  // folder must take a new file.
  const bool writable = access(folder.c_str(), W_OK | X_OK) == 0 &&
                        (access(path.c_str(), F_OK) != 0 || access(path.c_str(), W_OK) == 0);
  if (!writable)
    throw std::runtime_error("cannot write the " + option + " file " + path + ": " +
                             std::strerror(errno));
}

// The reports' folder, and the page copied into it, are there before any
// student is judged.
void checkHtmlReports(const Options& options) {
  if (options.html.empty()) return;
  struct stat info;
  if (stat(options.html.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode) || access(options.html.c_str(), W_OK | X_OK) != 0)
      throw std::runtime_error("cannot write the --html reports in " + options.html +
                               ": it is not a folder this user may write");
  } else {
    checkWritable("--html", options.html);
  }
  if (!options.webPage.empty() &&
      (stat(options.webPage.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
       access(options.webPage.c_str(), R_OK) != 0))
    throw std::runtime_error("cannot read the --web-page " + options.webPage);
}

// Students' programs are built and kept under TMPDIR: it must let them run.
void checkBuildsCanRun(const std::vector<Submission>& submissions) {
  const bool builds = std::any_of(submissions.begin(), submissions.end(), [](const Submission& s) {
    return s.problem.empty() && (!s.folder.empty() || s.making != Making::kAsHandedIn);
  });
  const char* set = std::getenv("TMPDIR");
  const std::string folder = set != nullptr && *set != '\0' ? set : "/tmp";
  struct statvfs mount;
  if (builds && statvfs(folder.c_str(), &mount) == 0 && (mount.f_flag & ST_NOEXEC) != 0)
    throw std::runtime_error("TMPDIR " + folder +
                             " is on a file system where no program may run (noexec), and "
                             "students' programs are built there: set TMPDIR to another");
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
  if (plan.bwrap.empty())
    line << "; files: whatever your user may write";
  else if (plan.bwrapHas.size)
    line << "; files: " << (kSandboxTmpBytes >> 20) << " MiB in the sandbox's /tmp";
  else
    line << "; files: the sandbox's /tmp not capped in all (this bubblewrap has no --size)";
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

// The users that runs take, from --run-user on, one a worker: bubblewrap
// maps no user from 2^31 on, so that every sandboxed run would fail.
void checkRunUsers(const JudgeSettings& settings, const SandboxPlan& plan) {
  const unsigned first = runUserBase(settings, plan);
  if (first != 0 && !plan.bwrap.empty() &&
      static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(settings.jobs) >
          static_cast<std::uint64_t>(INT32_MAX) + 1)
    throw std::runtime_error("--run-user " + std::to_string(first) + " with " +
                             std::to_string(settings.jobs) +
                             " jobs: in the sandbox, runs' users must be below 2147483648, "
                             "the first user bubblewrap cannot map");
}

// Every compiler that the class's sources need is there.
void checkCompilers(const std::vector<Submission>& submissions, const BuildSettings& settings) {
  for (const Submission& submission : submissions) {
    if (!submission.problem.empty()) continue;
    if (const auto missing = missingTool(settings, submission)) throw std::runtime_error(*missing);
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

// Every report asked for, from one summary: the judge's own run's or the
// merged shards'.
void writeReports(const Options& options, JudgeSummary& summary) {
  if (!options.html.empty()) summary.reportFiles = reportFileNames(summary.verdicts);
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
    const std::vector<std::string>& names = summary.reportFiles;
    for (std::size_t p = 0; p < names.size(); ++p) {
      std::ostringstream report;
      writeStudentReport(report, summary.verdicts[p], summary.feedback);
      writeWholeFile(options.html + "/" + names[p], report.str());
    }
    std::ostringstream overview;
    writeClassOverview(overview, summary, names);
    writeWholeFile(options.html + "/" + kOverviewName, overview.str());
    // The page shows the reference's answers: only beside reports that do.
    if (const std::string page = webPageToCopy(options);
        !page.empty() && options.feedback == Feedback::kFull) {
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

// Shards' JSON reports, merged and reported as one run.
int mergeShards(const Options& options) {
  std::vector<JudgeSummary> reports;
  for (const std::string& path : options.programs) reports.push_back(readJsonReport(path));
  JudgeSummary merged = mergeReports(reports);
  merged.feedback = options.feedback;
  merged.testVisibility = options.visibility;
  checkOneForGradescope(options, merged.verdicts.size());
  writeReports(options, merged);
  return exitStatus(merged);
}

// The class's students, or the programs named; a folder given as a program
// is one student's: its one program. A class folder's hidden entries are
// no students, and are named in hidden.
std::vector<Submission> submissionsAsked(const Options& options, std::vector<std::string>* hidden,
                                         std::vector<std::string>* classStudents) {
  if (!options.classDir.empty()) {
    ClassEntries entries = readClassFolder(options.classDir);
    *hidden = std::move(entries.hidden);
    for (const Submission& student : entries.students) classStudents->push_back(student.student);
    return shardOf(entries.students, options.shardIndex, options.shardCount);
  }
  std::vector<Submission> submissions;
  for (const std::string& program : options.programs)
    submissions.push_back(std::filesystem::is_directory(program) ? readSubmission(program, program)
                                                                 : namedProgram(program));
  return submissions;
}

// The teacher's own sessions, and what they never try (teacherMisses).
std::vector<Session> teacherSessionsOf(const std::string& folder,
                                       std::vector<std::string>* teacherMisses) {
  std::vector<Session> sessions = teacherSessions(folder);
  if (sessions.empty()) throw std::runtime_error("no *.in session file in " + folder);
  Coverage coverage;
  std::vector<std::string> decidedByThisProgram;
  for (const Session& session : sessions) {
    const ReferenceRun run = runReference(session.input);
    coverage.add(run);
    if (!fixedForEveryProgram(run)) decidedByThisProgram.push_back(session.name);
  }
  *teacherMisses = coverage.missing();
  for (const std::string& name : decidedByThisProgram)
    teacherMisses->push_back("your session " + name +
                             " asks what only TestQueue decides (the end of input, a number "
                             "beyond 32 bits, or a choice before the first create): a "
                             "faithful program may answer it otherwise");
  return sessions;
}

// Every session, in the order they run: the teacher's, the tour, the
// random ones and, with --strict, the strict ones; saved when asked.
std::vector<Session> sessionsAsked(const Options& options,
                                   std::vector<std::string>* teacherMisses) {
  std::vector<Session> sessions;
  if (!options.sessionsDir.empty())
    sessions = teacherSessionsOf(options.sessionsDir, teacherMisses);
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
  return sessions;
}

SandboxPlan sandboxAsked(const Options& options) {
  std::string warning;
  SandboxPlan plan = planSandbox(options.sandbox, &warning);
  if (options.requireSandbox && plan.bwrap.empty())
    throw std::runtime_error("refused to judge without the sandbox (--require-sandbox): " +
                             warning);
  if (!warning.empty()) std::cerr << "testqueue-judge: warning: " << warning << "\n";
  checkSetUp(plan);
  return plan;
}

JudgeSettings settingsAsked(const Options& options) {
  JudgeSettings settings;
  settings.limits.cpuTime = std::chrono::milliseconds(std::llround(options.timeoutSeconds * 1000));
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
  settings.build.intake.sourceBytes = static_cast<std::uint64_t>(options.sourceMib) << 20;
  settings.build.intake.totalBytes = static_cast<std::uint64_t>(options.submissionMib) << 20;
  return settings;
}

// How long building took and then judging, when there was a source.
void sayTiming(const std::vector<Submission>& submissions, const JudgeTiming& timing) {
  std::size_t built = 0;
  for (const Submission& submission : submissions)
    if (submission.problem.empty() && submission.making != Making::kAsHandedIn) ++built;
  if (built > 0)
    std::cout << "built " << built << (built == 1 ? " source" : " sources") << " in "
              << timing.buildMilliseconds << " ms, then judged in " << timing.judgeMilliseconds
              << " ms\n";
}

// What the reports say of the run as a whole, around its verdicts.
JudgeSummary summaryOf(const Options& options, const JudgeSettings& settings,
                       const SandboxPlan& plan, const std::vector<Session>& sessions) {
  JudgeSummary summary;
  summary.seed = options.seed;
  summary.strict = options.strict;
  summary.sandbox = plan.bwrap.empty() ? "limits-only" : "bubblewrap";
  summary.cpuLimitMilliseconds = settings.limits.cpuTime.count();
  summary.wallLimitMilliseconds = settings.limits.wallTime.count();
  summary.programLimitMilliseconds = settings.programTime.count();
  summary.wholeRunLimits = plan.cgroups.usable();
  summary.sessionCount = sessions.size();
  summary.kinds = kindsOf(sessions);
  summary.feedback = options.feedback;
  summary.testVisibility = options.visibility;
  return summary;
}

int judgeAndReport(const Options& options) {
  std::vector<std::string> hidden;
  std::vector<std::string> classStudents;
  const std::vector<Submission> submissions = submissionsAsked(options, &hidden, &classStudents);
  checkOneForGradescope(options, submissions.size());
  std::vector<std::string> teacherMisses;
  const std::vector<Session> sessions = sessionsAsked(options, &teacherMisses);
  const SandboxPlan plan = sandboxAsked(options);
  const JudgeSettings settings = settingsAsked(options);
  checkRunUsers(settings, plan);
  checkCompilers(submissions, settings.build);
  checkBuildsCanRun(submissions);
  std::cout << "testqueue-judge " << TESTQUEUE_VERSION << ": " << sessions.size()
            << " sessions (seed " << options.seed << (options.strict ? ", strict" : "")
            << "), sandbox: " << (plan.bwrap.empty() ? "limits only" : "bubblewrap") << "\n"
            << limitsLine(settings, plan) << "\n"
            << std::flush;
  ClassJudged judged = judgeSubmissions(submissions, sessions, plan, settings);
  sayTiming(submissions, judged.timing);
  JudgeSummary summary = summaryOf(options, settings, plan, sessions);
  summary.verdicts = std::move(judged.verdicts);
  summary.groups = std::move(judged.groups);
  summary.teacherMisses = std::move(teacherMisses);
  summary.hiddenEntries = std::move(hidden);
  if (!options.classDir.empty()) {
    summary.shard = std::to_string(options.shardIndex) + "/" + std::to_string(options.shardCount);
    summary.classStudents = std::move(classStudents);
  }
  writeReports(options, summary);
  return exitStatus(summary);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kRunnerFlag) == 0) return runnerMain(argc, argv);
  // No program of the judge's user (one run without the sandbox, or the
  // student's at the same desk) may trace the judge or read its memory,
  // its environment or its descriptors through /proc.
  prctl(PR_SET_DUMPABLE, 0);
  // A program that stops reading must not kill the judge, nor a report
  // beyond the file-size limit: that write fails, and the old report stays.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // What a run leaves behind when it kills its runner comes to the judge,
  // which kills it.
  adoptOrphans();
  const Options options = parseOptions(argc, argv);
  try {
    checkWritable("--json", options.json);
    checkWritable("--junit", options.junit);
    checkWritable("--gradebook", options.gradebook);
    checkWritable("--gradescope", options.gradescope);
    checkHtmlReports(options);
    return options.merge ? mergeShards(options) : judgeAndReport(options);
  } catch (const std::exception& error) {
    std::cerr << "testqueue-judge: " << withoutControls(error.what()) << "\n";
    return 2;
  }
}
