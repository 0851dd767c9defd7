#include "class/Build.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "WholeFile.h"
#include "class/Leftovers.h"
#include "running/Orphans.h"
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

// The compiler's run: it reads the source on standard input and writes the
// program on standard output, or the first lines of its complaint, and
// fails. The teacher's
// CC and CFLAGS are words of a shell line, as make takes them; the file's
// name is only ever a plain one.
std::string compileScript(const std::string& compiler, const std::string& flags,
                          const std::string& fileName) {
  return "#!/bin/sh\n"
         "cat > " +
         fileName + " || exit 2\n" + compiler + " " + flags + " -o program " + fileName +
         " -lm > diagnostics 2>&1 || { head -n " + std::to_string(kDiagnosticLines) +
         " diagnostics; exit 1; }\n"
         "exec cat program\n";
}

}  // namespace

std::optional<SourceLanguage> sourceLanguage(const std::string& path) {
  if (endsWith(path, ".c")) return SourceLanguage::kC;
  if (endsWith(path, ".cpp") || endsWith(path, ".cc")) return SourceLanguage::kCxx;
  if (endsWith(path, ".sh")) return SourceLanguage::kShell;
  if (endsWith(path, ".py")) return SourceLanguage::kPython;
  return std::nullopt;
}

std::optional<std::string> missingCompiler(const BuildSettings& settings, SourceLanguage language) {
  if (language != SourceLanguage::kC && language != SourceLanguage::kCxx) return std::nullopt;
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
      return "the compiler was killed by signal " + std::to_string(run.value) +
             " (out of memory, at 1 GiB?)\n";
    default:
      return run.output.empty() ? "the compiler made no program\n" : run.output;
  }
}

}  // namespace

// A script runs as it is, given a #! line when it has none.
Built BuildFolder::script(const std::string& source, const std::string& base,
                          SourceLanguage language, const std::string& text) const {
  Built built;
  const bool hasLine = text.compare(0, 2, "#!") == 0;
  if (hasLine && access(source.c_str(), X_OK) == 0) {
    built.program = source;
    return built;
  }
  built.program = base + "/" + plainName(baseName(source), "program");
  const std::string line =
      language == SourceLanguage::kShell ? "#!/bin/sh\n" : "#!/usr/bin/python3\n";
  writeProgram(built.program, hasLine ? text : line + text);
  return built;
}

Built BuildFolder::build(const std::string& source, std::size_t number,
                         const BuildSettings& settings, const SandboxPlan& plan,
                         unsigned runUser) const {
  const std::string base = folder_ + "/" + std::to_string(number);
  if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot make " + base);
  const std::string name = baseName(source);
  const SourceLanguage language = sourceLanguage(source).value_or(SourceLanguage::kShell);
  const std::string text = readWholeFile(source);
  if (language == SourceLanguage::kShell || language == SourceLanguage::kPython)
    return script(source, base, language, text);
  const bool c = language == SourceLanguage::kC;
  const std::string fileName = plainName(name, c ? "program.c" : "program.cpp");
  const std::string script = base + "/compile";
  const std::string flags =
      c ? "-std=c17 -O2 " + settings.cflags : "-std=c++17 -O2 " + settings.cxxflags;
  writeProgram(script, compileScript(c ? settings.cc : settings.cxx, flags, fileName));
  ProgramRunner compiler(script, plan, runUser);
  RunLimits limits;
  limits.cpuTime = settings.timeout;
  limits.wallTime = 10 * settings.timeout;
  limits.outputLimit = kBuiltProgramBytes;
  const RunResult run = compiler.run(text, limits);
  unlink(script.c_str());
  Built built;
  if (run.ending == RunResult::Ending::Exited && run.value == 0 && !run.output.empty()) {
    built.program = base + "/" + plainName(name.substr(0, name.rfind('.')), "program");
    writeProgram(built.program, run.output);
  } else {
    built.diagnostics = whyNoProgram(run, limits, source);
  }
  return built;
}
