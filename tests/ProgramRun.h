#ifndef PROGRAMRUN_H
#define PROGRAMRUN_H

// What the tests of the built program share: where it is, where the
// session files are, and small text helpers.

#include <fstream>
#include <sstream>
#include <string>

const std::string kProgram = TESTQUEUE_PROGRAM;
const std::string kSessions = TESTQUEUE_SESSIONS;
const std::string kPrompt = "epilogh 0-6:";

inline std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline std::string repeated(const std::string& text, std::size_t length) {
  std::string out;
  while (out.size() < length) out += text;
  return out.substr(0, length);
}

#endif
