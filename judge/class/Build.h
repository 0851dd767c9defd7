#ifndef BUILD_H
#define BUILD_H

// Students' programs made as a teacher would make them, in the sandbox
// with limits of their own: a student's folder is taken in (Intake.h),
// then built with its Makefile or CMakeLists.txt, or its C or C++ sources
// compiled together (leaving out a second main in a file named as a
// test), or its script given a #! line when it has none. What comes out
// lives in a folder of the judge's, removed when it ends.

#include <chrono>
#include <optional>
#include <string>

#include "class/ClassFolder.h"
#include "class/Intake.h"
#include "running/ProgramRunner.h"

enum class SourceLanguage { kC, kCxx, kShell, kPython };

// By the file's name: *.c, *.cpp or *.cc, *.sh, *.py.
std::optional<SourceLanguage> sourceLanguage(const std::string& path);
// Whether language is one a compiler builds: C or C++.
bool isCompiled(std::optional<SourceLanguage> language);
// A header a source includes: *.h, *.hpp, *.hh.
bool isHeader(const std::string& path);

// How sources are compiled: CC, CXX, CFLAGS and CXXFLAGS, as make takes them.
struct BuildSettings {
  std::string cc = "cc";
  std::string cxx = "c++";
  std::string cflags;
  std::string cxxflags;
  std::chrono::milliseconds timeout{60000};  // of CPU time; ten times that of wall-clock time
  IntakeLimits intake;
};
BuildSettings buildSettingsFromEnvironment();

// Why the compiler for language cannot be run, as a run's PATH
// (/usr/bin:/bin) finds its first word; nothing when it can. A missing
// compiler is the teacher's to mend, never a student's compile-error.
std::optional<std::string> missingCompiler(const BuildSettings& settings, SourceLanguage language);
// The same for everything that making submission needs: its compiler, and
// make or cmake for a build of its own.
std::optional<std::string> missingTool(const BuildSettings& settings, const Submission& submission);

// The compiler's limits besides its time: the runs' memory, processes and
// file size, and a program of at most this many bytes.
constexpr std::size_t kBuiltProgramBytes = std::size_t{64} << 20;
// How much of a compiler's complaint is kept.
constexpr int kDiagnosticLines = 20;

struct Built {
  std::string program;      // what to run; empty when it cannot be made
  std::string diagnostics;  // the compiler's first lines, when it does not compile
  std::string warnings;     // its first lines, when it compiles with some
  std::string problem;      // when it cannot be taken in, or hands in the reference
};

// Why a submission is the reference: file holds the release mark.
std::string handsInTheReference(const std::string& file);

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

  // Makes submission's program as the number'th: takes it in, then
  // builds it with runs of plan (as runUser, when not 0), or gives a
  // script its #! line.
  Built build(const Submission& submission, std::size_t number, const BuildSettings& settings,
              const SandboxPlan& plan, unsigned runUser) const;

 private:
  Built compile(const std::string& base, const std::string& script, const BuildSettings& settings,
                const SandboxPlan& plan, unsigned runUser) const;
  Built asHandedIn(const std::string& program, const std::string& base) const;

  std::string folder_;
  int lock_ = -1;  // held while this judge builds there
};

#endif
