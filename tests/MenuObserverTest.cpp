// What the menu tells an observer after each choice: the choice as carried
// out and the queue as it then stands.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestQueueMenu.h"

namespace {

const std::string kSessions = TESTQUEUE_SESSIONS;

struct Seen {
  std::int32_t choice;
  std::int32_t front;
  std::int32_t rear;
  std::vector<TSoura> slots;

  bool operator==(const Seen& other) const {
    return choice == other.choice && front == other.front && rear == other.rear &&
           slots == other.slots;
  }
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  os << "choice " << s.choice << ", front " << s.front << ", rear " << s.rear << ", slots";
  for (const TSoura slot : s.slots) os << ' ' << slot;
  return os;
}

// A session's steps as worked out by hand in NAME.steps: the choice, front,
// rear and slots of each line (the columns after them are the web page's).
std::vector<Seen> stepsWorkedOutFor(const std::string& name) {
  std::ifstream file(kSessions + "/" + name + ".steps");
  std::vector<Seen> steps;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Seen step{};
    std::string slots;
    fields >> step.choice >> step.front >> step.rear >> slots;
    std::istringstream values(slots);
    for (std::string value; std::getline(values, value, ',');)
      step.slots.push_back(std::stoi(value));
    steps.push_back(step);
  }
  return steps;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void record(void* context, std::int32_t choice, const TOura* queue) {
  static_cast<std::vector<Seen>*>(context)->push_back(
      {choice, queue->front, queue->rear, {queue->array, queue->array + QSIZE}});
}

std::vector<Seen> observe(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  std::vector<Seen> seen;
  EXPECT_EQ(runTestMenu(in, out, record, &seen), 0);
  return seen;
}

TEST(MenuObserver, SeesEachChoiceWithTheQueueAfterIt) {
  // Fill, remove two, insert two more: the rear wraps around to slot 1.
  const std::vector<Seen> expected = stepsWorkedOutFor("wrap_around");
  ASSERT_EQ(expected.size(), 19U);
  const std::vector<Seen> seen = observe(readFile(kSessions + "/wrap_around.in"));
  ASSERT_EQ(seen.size(), expected.size());  // the ending 9 is no choice carried out
  for (std::size_t step = 0; step < seen.size(); ++step)
    EXPECT_EQ(seen[step], expected[step]) << "step " << step + 1;
}

TEST(MenuObserver, BadInputIsSeenAsTheChoiceItBecomes) {
  const auto seen = observe("x\n3\ny\n");
  ASSERT_EQ(seen.size(), 3U);
  EXPECT_EQ(seen[0].choice, 1);  // not a number: answered as choice 1
  EXPECT_EQ(seen[1].choice, 3);  // the element was no number: the queue is unchanged
  EXPECT_EQ(seen[1].rear, 0);
  EXPECT_EQ(seen[2].choice, 1);
}

TEST(MenuObserver, NothingIsSeenWithoutAChoice) {
  EXPECT_TRUE(observe("").empty());
  EXPECT_TRUE(observe("7\n0\n").empty());
}

}  // namespace
