// Runs the menu on standard input and prints what it tells a listener of
// each round, one JSON object a line, for the tests of the front ends that
// listen to it: each front end's view of a session must match these.

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "MenuRound.h"
#include "TestQueueMenu.h"

namespace {

struct Printer final : RoundListener {
  void roundEnded(const MenuRound& r) override {
    std::printf(
        "{\"outcome\":\"%s\",\"choice\":%d,\"answer\":%s,\"element\":%d,"
        "\"input\":[%zu,%zu],\"output\":[%zu,%zu],"
        "\"unread\":[%zu,%zu],\"failure\":%d,\"front\":%d,\"rear\":%d,\"slots\":[",
        roundOutcomeName(r.outcome), static_cast<int>(r.choice), r.answer ? "true" : "false",
        static_cast<int>(r.element), r.input.begin, r.input.end, r.output.begin, r.output.end,
        r.unread.begin, r.unread.end, static_cast<int>(r.failure), static_cast<int>(r.after.front),
        static_cast<int>(r.after.rear));
    for (int i = 0; i < QSIZE; ++i)
      std::printf("%s%d", i == 0 ? "" : ",", static_cast<int>(r.after.array[i]));
    std::printf("]}\n");
  }
};

}  // namespace

int main() {
  std::ostringstream input;
  input << std::cin.rdbuf();
  std::istringstream in(input.str());
  std::ostringstream out;
  Printer printer;
  return runTestMenu(in, out, &printer);
}
