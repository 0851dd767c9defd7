#ifndef BUILDSCRIPTS_H
#define BUILDSCRIPTS_H

// What a submission's build runs in the sandbox: a shell script that reads
// the submission's copy as a tar on standard input, builds it, and writes
// the size of the compiler's first lines of warnings, those lines, then the
// program (or the first lines of its complaint, and fails). And which of
// its sources are compiled together.

#include <string>
#include <vector>

#include "class/Build.h"

// Compiles sources (names in the copy's top folder) together, with the
// folder on the include path; with cxx, C++ links them, C's compiled apart.
std::string sourcesScript(const BuildSettings& settings, const std::vector<std::string>& sources,
                          bool cxx);

// Builds with the student's Makefile or CMakeLists.txt; the one ELF
// executable the build makes is the program.
std::string buildFileScript(const BuildSettings& settings, Making making);

// The sources of folder to compile together, in name order: its C files,
// and its C++ files too when cxx. When two define main, those named as
// tests (*test*) are left out; problem says which define it, and nothing
// comes back, when that is not enough.
std::vector<std::string> sourcesToCompile(const std::string& folder, bool cxx,
                                          std::string* problem);

#endif
