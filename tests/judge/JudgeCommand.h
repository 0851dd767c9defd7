#ifndef JUDGECOMMAND_H
#define JUDGECOMMAND_H

// testqueue-judge run as a teacher runs it, for the tests of its command:
// its exit status and all it wrote, and the files it leaves; a folder of a
// test's own for them, which no other test, nor another checkout's, shares.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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

// The judge run with exactly args: with no --seed, its sessions are new
// each run.
inline Ran judgeAsGiven(std::vector<std::string> args,
                        ChildProcess::Console console = ChildProcess::Console::Pipes,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(60000)) {
  args.insert(args.begin(), TESTQUEUE_JUDGE);
  ChildProcess child(args, console);
  child.closeInput();
  const auto status = child.awaitExit(timeout);
  return {status ? exitCode(*status) : -1, child.output(), child.errors()};
}

// The seed of the tests' sessions, so that a test sees the same ones each
// time it runs.
constexpr const char* kTestSeed = "20261224";

// The judge on the tests' seed, unless args give one (or need none).
inline Ran judge(std::vector<std::string> args,
                 ChildProcess::Console console = ChildProcess::Console::Pipes,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(60000)) {
  const auto has = [&](const char* flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
  };
  if (!has("--seed") && !has("--merge") && !has("--help") && !has("--version"))
    args.insert(args.begin(), {"--seed", kTestSeed});
  return judgeAsGiven(std::move(args), console, timeout);
}

// A new folder under the tests' temporary folder, removed with all it holds
// when the test ends. Others may pass through it, as a run's own user must.
class OwnFolder {
 public:
  OwnFolder() {
    std::string pattern = testing::TempDir() + "testqueue-judge-test.XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    chmod(path_.c_str(), 0711);
  }
  ~OwnFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A JSON report without the figures that the machine's load sets: how long
// things took, and the memory a run used.
inline std::string withoutTimes(std::string json) {
  for (const std::string field :
       {"\"shrink_ms\": ", "\"cpu_ms\": ", "\"wall_ms\": ", "\"max_rss_kib\": "})
    for (std::size_t at = json.find(field); at != std::string::npos;
         at = json.find(field, at + 1)) {
      const std::size_t begin = at + field.size();
      json.erase(begin, json.find_first_not_of("0123456789", begin) - begin);
    }
  return json;
}

// A user id of this test process's own, the n-th (below 32), for a test
// that runs the judge as a user or counts a user's processes: another
// test, or another checkout's, running at the same time has others.
inline unsigned userOfThisTest(unsigned n) {
  return 2300000000U + static_cast<unsigned>(getpid() % 50000) * 32 + n;
}

inline std::string readAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

#endif
