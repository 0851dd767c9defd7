#ifndef BUILD_H
#define BUILD_H

// Students hand in sources: a C or C++ file is compiled in the sandbox,
// with limits of its own, and a script without a #! line is given one.
// What comes out lives in a folder of the judge's, removed when it ends.

#include <chrono>
#include <optional>
#include <string>

#include "running/ProgramRunner.h"

enum class SourceLanguage { kC, kCxx, kShell, kPython };

// By the file's name: *.c, *.cpp or *.cc, *.sh, *.py.
std::optional<SourceLanguage> sourceLanguage(const std::string& path);

// How sources are compiled: CC, CXX, CFLAGS and CXXFLAGS, as make takes them.
struct BuildSettings {
  std::string cc = "cc";
  std::string cxx = "c++";
  std::string cflags;
  std::string cxxflags;
  std::chrono::milliseconds timeout{60000};  // of CPU time; ten times that of wall-clock time
};
BuildSettings buildSettingsFromEnvironment();

// Why the compiler for language cannot be run, as a run's PATH
// (/usr/bin:/bin) finds its first word; nothing when it can. A missing
// compiler is the teacher's to mend, never a student's compile-error.
std::optional<std::string> missingCompiler(const BuildSettings& settings, SourceLanguage language);

// The compiler's limits besides its time: the runs' memory, processes and
// file size, and a program of at most this many bytes.
constexpr std::size_t kBuiltProgramBytes = std::size_t{64} << 20;
// How much of a compiler's complaint is kept.
constexpr int kDiagnosticLines = 20;

struct Built {
  std::string program;      // what to run; empty when it does not compile
  std::string diagnostics;  // the compiler's first lines, when it does not
};

// The folder of a judge's builds, TMPDIR/testqueue-judge-builds.XXXXXX:
// removed when the judging ends, or on SIGINT, SIGTERM or SIGHUP; one that
// a killed judge left is removed by the next (Leftovers.h).
constexpr const char* kBuildFolderPrefix = "testqueue-judge-builds.";

class BuildFolder {
 public:
  BuildFolder();   // under TMPDIR, else /tmp; throws std::runtime_error when it cannot
  ~BuildFolder();  // removes it and all it holds
  BuildFolder(const BuildFolder&) = delete;
  BuildFolder& operator=(const BuildFolder&) = delete;

  // Builds source as the number'th program: compiles it with runs of plan
  // (as runUser, when not 0), or gives a script its #! line.
  Built build(const std::string& source, std::size_t number, const BuildSettings& settings,
              const SandboxPlan& plan, unsigned runUser) const;

 private:
  Built script(const std::string& source, const std::string& base, SourceLanguage language,
               const std::string& text) const;

  std::string folder_;
  int lock_ = -1;  // held while this judge builds there
};

#endif
