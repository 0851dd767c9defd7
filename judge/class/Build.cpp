#include "class/Build.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "Quoting.h"
#include "WholeFile.h"
#include "class/BuildScripts.h"
#include "class/FolderTar.h"
#include "class/Leftovers.h"
#include "running/Orphans.h"
#include "running/ReleaseMarkScan.h"
#include "running/RunnerChannel.h"

namespace {

bool endsWith(const std::string& text, const char* end) {
  const std::string tail = end;
  return text.size() > tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string environment(const char* name, const std::string& otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : otherwise;
}

// A file name that a shell line can hold as it is; others become fallback.
std::string plainName(const std::string& name, const std::string& fallback) {
  if (name.empty() || name[0] == '-' || name[0] == '.') return fallback;
  for (const char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
      return fallback;
  return name;
}

// A program that its runs' users may run. It, or the compiler's script,
// is run by a runner of its own while other workers fork theirs.
void writeProgram(const std::string& path, std::string_view text) {
  withoutForks([&] { writeWholeFile(path, text); });
  if (chmod(path.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + path + " runnable");
}

}  // namespace

std::optional<SourceLanguage> sourceLanguage(const std::string& path) {
  if (endsWith(path, ".c")) return SourceLanguage::kC;
  if (endsWith(path, ".cpp") || endsWith(path, ".cc")) return SourceLanguage::kCxx;
  if (endsWith(path, ".sh")) return SourceLanguage::kShell;
  if (endsWith(path, ".py")) return SourceLanguage::kPython;
  return std::nullopt;
}

bool isCompiled(std::optional<SourceLanguage> language) {
  return language == SourceLanguage::kC || language == SourceLanguage::kCxx;
}

bool isHeader(const std::string& path) {
  return endsWith(path, ".h") || endsWith(path, ".hpp") || endsWith(path, ".hh");
}

std::optional<std::string> missingCompiler(const BuildSettings& settings, SourceLanguage language) {
  if (!isCompiled(language)) return std::nullopt;
  const bool c = language == SourceLanguage::kC;
  const std::string& line = c ? settings.cc : settings.cxx;
  const std::size_t begin = line.find_first_not_of(" \t");
  const std::string command = begin == std::string::npos
                                  ? ""
                                  : line.substr(begin, line.find_first_of(" \t", begin) - begin);
  const auto runnable = [](const std::string& path) { return access(path.c_str(), X_OK) == 0; };
  if (!command.empty() && (command.find('/') != std::string::npos
                               ? runnable(command)
                               : runnable("/usr/bin/" + command) || runnable("/bin/" + command)))
    return std::nullopt;
  return std::string("no ") + (c ? "C" : "C++") + " compiler: " +
         (command.empty() ? std::string("none is named") : "\"" + command + "\" is not found") +
         " in /usr/bin or /bin, where the compiler's run looks (" + (c ? "CC" : "CXX") +
         " names another)";
}

std::optional<std::string> missingTool(const BuildSettings& settings,
                                       const Submission& submission) {
  if (!submission.problem.empty()) return std::nullopt;
  if (submission.making == Making::kSources)
    return missingCompiler(settings, submission.cxx ? SourceLanguage::kCxx : SourceLanguage::kC);
  if (submission.making == Making::kAsHandedIn) return std::nullopt;
  const char* tool = submission.making == Making::kMake ? "make" : "cmake";
  for (const char* folder : {"/usr/bin/", "/bin/"})
    if (access((std::string(folder) + tool).c_str(), X_OK) == 0)
      return missingCompiler(settings, SourceLanguage::kC);
  return std::string("no ") + tool + ": a student's " +
         (submission.making == Making::kMake ? "Makefile" : "CMakeLists.txt") +
         " needs it in /usr/bin or /bin, where the build's run looks";
}

BuildSettings buildSettingsFromEnvironment() {
  BuildSettings settings;
  settings.cc = environment("CC", settings.cc);
  settings.cxx = environment("CXX", settings.cxx);
  settings.cflags = environment("CFLAGS", "");
  settings.cxxflags = environment("CXXFLAGS", "");
  return settings;
}

BuildFolder::BuildFolder() {
  const std::string parent = environment("TMPDIR", "/tmp");
  sweepLeftBuildFolders(parent, kBuildFolderPrefix);
  folder_ = parent + "/" + kBuildFolderPrefix + "XXXXXX";
  if (!makeAndHoldBuildFolder(folder_, &lock_))
    throw std::runtime_error("cannot make a folder for the programs built in " + folder_ + ": " +
                             std::strerror(errno));
}

BuildFolder::~BuildFolder() {
  emptyFolder(folder_.c_str());
  rmdir(folder_.c_str());
  releaseBuildFolder(lock_);
}

namespace {

// Why a compiler's run made no program, as its diagnostics say it.
std::string whyNoProgram(const RunResult& run, const RunLimits& limits, const std::string& source) {
  switch (run.ending) {
    case RunResult::Ending::NotStarted:
      // The compiler's script is the judge's own: not starting it is the
      // judge's failure, never the student's.
      throw std::runtime_error("cannot start the compiler for " + source + ": " +
                               std::strerror(run.value));
    case RunResult::Ending::CpuLimit:
      return "the compiler used " + std::to_string(limits.cpuTime.count() / 1000) +
             " s of CPU time without finishing\n";
    case RunResult::Ending::TimedOut:
      return "the compiler waited " + std::to_string(limits.wallTime.count() / 1000) +
             " s without finishing\n";
    case RunResult::Ending::OutputLimit:
      return "the program built is larger than " + std::to_string(kBuiltProgramBytes >> 20) +
             " MiB\n";
    case RunResult::Ending::Signaled:
      if (run.value == SIGXFSZ)
        return "the compiler wrote a file larger than " + std::to_string(kRunFileBytes >> 20) +
               " MiB, the most a run may write\n";
      return "the compiler was killed by signal " + std::to_string(run.value) +
             " (out of memory, at 1 GiB?)\n";
    case RunResult::Ending::Exited:
      if (run.value == 2)  // the build's own first step: the judge's failure
        throw std::runtime_error("cannot unpack " + source +
                                 " in the sandbox, where it is built (is tar installed?)");
      [[fallthrough]];
    default:
      return run.output.empty() ? "the compiler made no program\n" : run.output;
  }
}

}  // namespace

std::string handsInTheReference(const std::string& file) {
  return "hands in the reference: " + file +
         " holds TestQueue's release mark, so it is TestQueue or carries it";
}

// A build's run in the sandbox: the copy in on standard input, the
// program (after its warnings) out on standard output.
Built BuildFolder::compile(const std::string& base, const std::string& script,
                           const BuildSettings& settings, const SandboxPlan& plan,
                           unsigned runUser) const {
  Built built;
  const auto tar = tarOfFolder(base + "/src");
  if (!tar) throw std::runtime_error("cannot read back the copy in " + base);
  const std::string scriptPath = base + "/build";
  writeProgram(scriptPath, script);
  ProgramRunner compiler(scriptPath, plan, runUser);
  RunLimits limits;
  limits.cpuTime = settings.timeout;
  limits.wallTime = 10 * settings.timeout;
  limits.outputLimit = kBuiltProgramBytes;
  const RunResult run = compiler.run(*tar, limits);
  unlink(scriptPath.c_str());
  const std::size_t line = run.output.find('\n');
  const bool made = run.ending == RunResult::Ending::Exited && run.value == 0 &&
                    line != std::string::npos && line > 0 && line < 12;
  const std::size_t warnings = made ? std::stoul(run.output.substr(0, line)) : 0;
  if (!made || line + 1 + warnings >= run.output.size()) {
    built.diagnostics = made ? "the compiler made no program\n" : whyNoProgram(run, limits, base);
    return built;
  }
  built.warnings = run.output.substr(line + 1, warnings);
  const std::string_view program = std::string_view(run.output).substr(line + 1 + warnings);
  if (holdsReleaseMark(program)) {
    built.problem = handsInTheReference("the program it builds");
    return built;
  }
  built.program = base + "/program";
  writeProgram(built.program, program);
  return built;
}

Built BuildFolder::build(const Submission& submission, std::size_t number,
                         const BuildSettings& settings, const SandboxPlan& plan,
                         unsigned runUser) const {
  const std::string base = folder_ + "/" + std::to_string(number);
  if (mkdir(base.c_str(), 0711) != 0) throw std::runtime_error("cannot make " + base);
  const std::string copy = base + "/src";
  const bool fromFolder = !submission.folder.empty();
  const std::string name =
      fromFolder ? submission.program : plainName(baseName(submission.program), "program");
  const bool ownBuild = submission.making == Making::kMake || submission.making == Making::kCMake;
  const TakenIn taken =
      fromFolder ? takeIn(submission.folder, copy, settings.intake, ownBuild)
                 : (mkdir(copy.c_str(), 0755) == 0
                        ? takeInFile(submission.program, copy + "/" + name, settings.intake)
                        : TakenIn{"cannot be copied to " + copy, ""});
  Built built;
  if (!taken.problem.empty() || !taken.reference.empty()) {
    built.problem = taken.problem.empty() ? handsInTheReference(taken.reference) : taken.problem;
    return built;
  }
  if (ownBuild)
    return compile(base, buildFileScript(settings, submission.making), settings, plan, runUser);
  if (submission.making == Making::kSources) {
    const auto sources = sourcesToCompile(copy, submission.cxx, &built.problem);
    if (sources.empty()) return built;
    return compile(base, sourcesScript(settings, sources, submission.cxx), settings, plan, runUser);
  }
  return asHandedIn(copy + "/" + name, base);
}

// A program runs as it is handed in; a script, given a #! line when it
// has none, or when it cannot be run as it is.
Built BuildFolder::asHandedIn(const std::string& program, const std::string& base) const {
  Built built;
  built.program = program;
  const auto language = sourceLanguage(program);
  if (language != SourceLanguage::kShell && language != SourceLanguage::kPython) return built;
  const std::string text = readWholeFile(program);
  const bool hasLine = text.compare(0, 2, "#!") == 0;
  if (hasLine && access(program.c_str(), X_OK) == 0) return built;
  built.program = base + "/" + plainName(baseName(program), "program");
  const std::string line =
      language == SourceLanguage::kShell ? "#!/bin/sh\n" : "#!/usr/bin/python3\n";
  writeProgram(built.program, hasLine ? text : line + text);
  return built;
}
