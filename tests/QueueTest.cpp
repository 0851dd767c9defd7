// The circular array queue: capacity, order, wrap-around, and the two
// printouts, including the slots that hold no element.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <sstream>
#include <string>

#include "ch6_QArray1.h"

namespace {

std::string byOrder(const TOura& queue) {
  std::ostringstream out;
  inspectQbyOrder(out, queue);
  return out.str();
}

std::string byArray(const TOura& queue) {
  std::ostringstream out;
  inspectQbyArray(out, queue);
  return out.str();
}

bool sameRecord(const TOura& a, const TOura& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A queue created over slots that already hold values, as a reused record has.
class CreatedQueue : public testing::Test {
 protected:
  void SetUp() override {
    queue = TOura{3, 1, {9, 8, 7, 6, 5}};
    OuraDimiourgia(&queue);
  }
  void insertAll(std::initializer_list<TSoura> elements) {
    for (const TSoura e : elements) ASSERT_EQ(OuraProsthesi(&queue, e), 1) << e;
  }
  TOura queue;
};

TEST_F(CreatedQueue, IsEmptyAndKeepsOldSlots) {
  EXPECT_EQ(OuraKeni(queue), 1);
  EXPECT_EQ(GematiOura(queue), 0);
  EXPECT_EQ(byOrder(queue), "");
  EXPECT_EQ(byArray(queue), "9-8-7-6-5-\n");
}

TEST_F(CreatedQueue, HoldsFourAndRefusesTheFifth) {
  insertAll({1, 2, 3});
  EXPECT_EQ(GematiOura(queue), 0);
  insertAll({4});
  EXPECT_EQ(GematiOura(queue), 1);
  EXPECT_EQ(OuraKeni(queue), 0);

  const TOura before = queue;
  EXPECT_EQ(OuraProsthesi(&queue, 5), 0);
  EXPECT_TRUE(sameRecord(queue, before));
  EXPECT_EQ(byOrder(queue), "1-2-3-4-\n");
  EXPECT_EQ(byArray(queue), "1-2-3-4-5-\n");  // slot 4 is the free one: its old 5
}

TEST_F(CreatedQueue, DrainsOldestFirstThenRefuses) {
  insertAll({1, 2, 3, 4});
  for (const TSoura expected : {1, 2, 3, 4}) {
    TSoura removed = 0;
    ASSERT_EQ(OuraApomakrynsh(&queue, &removed), 1);
    EXPECT_EQ(removed, expected);
  }
  TSoura removed = -77;
  const TOura before = queue;
  EXPECT_EQ(OuraApomakrynsh(&queue, &removed), 0);
  EXPECT_EQ(removed, -77);
  EXPECT_TRUE(sameRecord(queue, before));
  EXPECT_EQ(OuraKeni(queue), 1);
  EXPECT_EQ(byOrder(queue), "");
}

TEST_F(CreatedQueue, WrapsAroundTheArray) {
  insertAll({1, 2, 3, 4});
  TSoura removed = 0;
  OuraApomakrynsh(&queue, &removed);
  OuraApomakrynsh(&queue, &removed);
  insertAll({5, 6});

  EXPECT_EQ(GematiOura(queue), 1);
  EXPECT_EQ(queue.front, 2);
  EXPECT_EQ(queue.rear, 1);
  EXPECT_EQ(byOrder(queue), "3-4-5-6-\n");
  EXPECT_EQ(byArray(queue), "6-2-3-4-5-\n");  // slot 1 still holds the removed 2
}

TEST_F(CreatedQueue, CreatingAgainEmptiesButKeepsTheSlots) {
  insertAll({1, 2, 3});
  OuraDimiourgia(&queue);
  EXPECT_EQ(OuraKeni(queue), 1);
  EXPECT_EQ(byOrder(queue), "");
  EXPECT_EQ(byArray(queue), "1-2-3-6-5-\n");
  insertAll({4});
  EXPECT_EQ(byOrder(queue), "4-\n");
}

TEST_F(CreatedQueue, NegativeElementsKeepTheirSign) {
  insertAll({-1, 2});
  EXPECT_EQ(byOrder(queue), "-1-2-\n");
  insertAll({INT32_MIN});
  EXPECT_EQ(byOrder(queue), "-1-2--2147483648-\n");
}

// Random operations against a plain deque of capacity 4.
TEST(QueueAgainstModel, RandomOperationsAgree) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<TSoura> anyValue(INT32_MIN, INT32_MAX);
  TOura queue{};
  std::deque<TSoura> model;

  for (int step = 0; step < 20000; ++step) {
    SCOPED_TRACE(step);
    const int op = pick(random);
    if (op == 0) {
      OuraDimiourgia(&queue);
      model.clear();
    } else if (op <= 5) {
      const TSoura value = anyValue(random);
      const bool room = model.size() < QSIZE - 1;
      ASSERT_EQ(OuraProsthesi(&queue, value), room ? 1 : 0);
      if (room) model.push_back(value);
    } else {
      TSoura removed = 0;
      ASSERT_EQ(OuraApomakrynsh(&queue, &removed), model.empty() ? 0 : 1);
      if (!model.empty()) {
        ASSERT_EQ(removed, model.front());
        model.pop_front();
      }
    }
    ASSERT_GE(queue.front, 0);
    ASSERT_LT(queue.front, QSIZE);
    ASSERT_GE(queue.rear, 0);
    ASSERT_LT(queue.rear, QSIZE);
    ASSERT_EQ(OuraKeni(queue), model.empty() ? 1 : 0);
    ASSERT_EQ(GematiOura(queue), model.size() == QSIZE - 1 ? 1 : 0);

    std::string expected;
    for (const TSoura e : model) expected += std::to_string(e) + "-";
    if (!model.empty()) expected += "\n";
    ASSERT_EQ(byOrder(queue), expected);
  }
}

}  // namespace
