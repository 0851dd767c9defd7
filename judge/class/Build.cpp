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

// A name as one word of a shell line: quoted, and never an option.
std::string shellWord(const std::string& name) {
  std::string word = "'./";
  for (const char c : name) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// The start of a build's run: it reads the submission's copy as a tar on
// standard input, into src. The teacher's CC, CXX, CFLAGS and CXXFLAGS
// are words of a shell line, as make takes them.
std::string scriptStart(const BuildSettings& settings) {
  return "#!/bin/sh\n"
         "mkdir src && cd src && tar -xmf - > /dev/null 2>&1 || exit 2\n"
         "CC=\"" +
         settings.cc + "\" CXX=\"" + settings.cxx +
         "\"\n"
         "CFLAGS=\"" +
         settings.cflags + "\" CXXFLAGS=\"" + settings.cxxflags +
         "\"\n"
         "export CC CXX CFLAGS CXXFLAGS\n";
}

// The end of a build's run, once command has built ../program: it writes
// the size of the first lines of the compiler's warnings, those lines,
// then the program; or the first lines of its complaint, and fails.
std::string scriptEnd(const std::string& command) {
  const std::string lines = std::to_string(kDiagnosticLines);
  return "if { " + command +
         "; } > ../diagnostics 2>&1; then\n"
         "  head -n " +
         lines +
         " ../diagnostics > ../warnings\n"
         "  wc -c < ../warnings && cat ../warnings && exec cat ../program\n"
         "fi\n"
         "head -n " +
         lines +
         " ../diagnostics\n"
         "exit 1\n";
}

// Every C (and C++) source given, compiled together with the folder on
// the include path; with C++, C's sources are compiled apart and linked in.
std::string sourcesScript(const BuildSettings& settings, const std::vector<std::string>& sources,
                          bool cxx) {
  std::string command;
  std::string linked;
  int objects = 0;
  for (const std::string& source : sources) {
    if (!cxx || sourceLanguage(source) == SourceLanguage::kCxx) {
      linked += " " + shellWord(source);
      continue;
    }
    const std::string object = "../object" + std::to_string(++objects) + ".o";
    command += "$CC -std=c17 -O2 $CFLAGS -I. -c " + shellWord(source) + " -o " + object + " && ";
    linked += " " + object;
  }
  command += cxx ? "$CXX -std=c++17 -O2 $CXXFLAGS" : "$CC -std=c17 -O2 $CFLAGS";
  command += " -I. -o ../program" + linked + " -lm";
  return scriptStart(settings) + scriptEnd(command);
}

// A build of the student's own: make, or cmake in a folder beside; the
// one program it makes (an ELF executable, CMake's own checks left out)
// is the program.
std::string buildFileScript(const BuildSettings& settings, Making making) {
  const bool cmake = making == Making::kCMake;
  const std::string where = cmake ? "../cmake-build" : ".";
  const std::string build = cmake ? "cmake -S . -B ../cmake-build -DCMAKE_BUILD_TYPE=Release && "
                                    "cmake --build ../cmake-build"
                                  : "make";
  const std::string pick =
      "find " + where +
      " -type f -perm -u+x ! -path '*/CMakeFiles/*' ! -name '*.so' ! -name '*.so.*' -exec sh -c "
      "'for f; do [ \"$(od -An -N4 -tx1 \"$f\" | tr -d \" \\n\")\" = 7f454c46 ] && "
      "printf \"%s\\n\" \"$f\"; done' sh {} + > ../made; "
      "made=$(wc -l < ../made); "
      "if [ \"$made\" -eq 1 ]; then cp \"$(cat ../made)\" ../program; "
      "elif [ \"$made\" -eq 0 ]; then echo 'the build made no program (no executable file)'; "
      "false; else echo \"the build made several programs, so no one: $(tr '\\n' ' ' < "
      "../made)\"; false; fi";
  return scriptStart(settings) + scriptEnd(build + " && " + pick);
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

namespace {

// text with its comments, strings and characters blanked, so that only
// its code's words remain.
std::string codeOnly(const std::string& text) {
  std::string code = text;
  for (std::size_t at = 0; at < code.size(); ++at) {
    std::size_t end = at;
    if (code.compare(at, 2, "//") == 0) {
      end = code.find('\n', at);
    } else if (code.compare(at, 2, "/*") == 0) {
      end = code.find("*/", at + 2);
      end = end == std::string::npos ? end : end + 1;
    } else if (code[at] == '"' || code[at] == '\'') {
      for (end = at + 1; end < code.size() && code[end] != code[at] && code[end] != '\n'; ++end)
        if (code[end] == '\\') ++end;
    } else {
      continue;
    }
    end = std::min(end, code.size() - 1);
    for (std::size_t blank = at; blank <= end; ++blank)
      if (code[blank] != '\n') code[blank] = ' ';
    at = end;
  }
  return code;
}

// Whether text defines main, as far as its code's words show: "main ("
// after a word (int main, auto main), not after an operator (a call).
bool definesMain(const std::string& source) {
  const std::string text = codeOnly(source);
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = text.find("main"); at != std::string::npos;
       at = text.find("main", at + 4)) {
    if ((at > 0 && word(text[at - 1])) || (at + 4 < text.size() && word(text[at + 4]))) continue;
    const std::size_t after = text.find_first_not_of(" \t\r\n", at + 4);
    if (after == std::string::npos || text[after] != '(' || at == 0) continue;
    const std::size_t before = text.find_last_not_of(" \t\r\n*&", at - 1);
    if (before != std::string::npos && word(text[before]) &&
        text.compare(text.rfind('\n', before) + 1, 6, "return") != 0)
      return true;
  }
  return false;
}

bool namedAsATest(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find("test") != std::string::npos;
}

// The sources of folder to compile together, in name order: its C files,
// and its C++ files too when cxx. When two define main, those named as
// tests are left out; problem says which define it when that is not enough.
std::vector<std::string> sourcesToCompile(const std::string& folder, bool cxx,
                                          std::string* problem) {
  std::vector<std::string> sources;
  std::vector<std::string> mains;
  DIR* dir = opendir(folder.c_str());
  while (const dirent* entry = dir == nullptr ? nullptr : readdir(dir)) {
    const auto language = sourceLanguage(entry->d_name);
    if (language == SourceLanguage::kC || (cxx && language == SourceLanguage::kCxx))
      sources.emplace_back(entry->d_name);
  }
  if (dir != nullptr) closedir(dir);
  std::sort(sources.begin(), sources.end());
  for (const std::string& source : sources)
    if (definesMain(readWholeFile(std::string(folder).append("/").append(source))))
      mains.push_back(source);
  if (mains.size() <= 1) return sources;
  std::vector<std::string> kept;
  for (const std::string& source : sources)
    if (!namedAsATest(source) || std::find(mains.begin(), mains.end(), source) == mains.end())
      kept.push_back(source);
  const auto keptMains = std::count_if(mains.begin(), mains.end(),
                                       [](const std::string& m) { return !namedAsATest(m); });
  if (keptMains == 1) return kept;
  std::string named;
  for (const std::string& source : mains) named += (named.empty() ? "" : ", ") + source;
  *problem = "several files define main, so no one program: " + named;
  return {};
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
