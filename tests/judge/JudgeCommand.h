#ifndef JUDGECOMMAND_H
#define JUDGECOMMAND_H

// testqueue-judge run as a teacher runs it, for the tests of its command:
// its exit status and all it wrote, and the files it leaves.

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

struct Ran {
  int status;  // -1 when it did not end in time
  std::string output;
  std::string errors;
};

inline Ran judge(std::vector<std::string> args,
                 ChildProcess::Console console = ChildProcess::Console::Pipes,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(60000)) {
  args.insert(args.begin(), TESTQUEUE_JUDGE);
  ChildProcess child(args, console);
  child.closeInput();
  const auto status = child.awaitExit(timeout);
  return {status ? exitCode(*status) : -1, child.output(), child.errors()};
}

inline std::string readAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

#endif
