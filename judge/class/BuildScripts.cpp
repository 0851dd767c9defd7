#include "class/BuildScripts.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>

#include "WholeFile.h"

namespace {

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

}  // namespace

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

// make, or cmake in a folder beside (CMake's own checks left out of what
// it made).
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

}  // namespace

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
