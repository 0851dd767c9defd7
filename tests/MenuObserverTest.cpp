// What the menu tells an observer after each choice: the choice as carried
// out and the queue as it then stands.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestQueueMenu.h"

namespace {

struct Seen {
  std::int32_t choice;
  std::int32_t front;
  std::int32_t rear;
  std::vector<TSoura> slots;
};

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
  const auto seen = observe("0\n3\n1\n3\n2\n3\n3\n3\n4\n4\n4\n3\n5\n3\n6\n6\n9\n");
  ASSERT_EQ(seen.size(), 10U);  // the ending 9 is no choice carried out
  EXPECT_EQ(seen[0].choice, 0);
  EXPECT_EQ(seen[4].choice, 3);
  EXPECT_EQ(seen[4].rear, 4);
  EXPECT_EQ(seen[6].choice, 4);
  EXPECT_EQ(seen[6].front, 2);
  EXPECT_EQ(seen[8].rear, 1);
  EXPECT_EQ(seen[9].choice, 6);
  EXPECT_EQ(seen[9].front, 2);
  EXPECT_EQ(seen[9].rear, 1);
  EXPECT_EQ(seen[9].slots, (std::vector<TSoura>{6, 2, 3, 4, 5}));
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
