// The element's text form: what a read takes from the input, what it stores,
// and what it leaves behind for the next read.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "TStoixeioyOuras.h"

namespace {

constexpr TSoura kUntouched = 12345;
constexpr int kEnd = EOF;  // as the expected next character: nothing is left

struct ReadCase {
  const char* name;
  std::string input;
  int result;
  TSoura stored;  // kUntouched where the target must not change
  int next;       // the first character left unread
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

class ElementRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ElementRead, StoresValueAndLeavesTheRest) {
  const ReadCase& c = GetParam();
  std::istringstream in(c.input);
  TSoura target = kUntouched;
  EXPECT_EQ(TSoura_readValue(in, &target), c.result);
  EXPECT_EQ(target, c.stored);
  EXPECT_EQ(in.rdbuf()->sgetc(), c.next);
}

const std::string kNul(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementRead,
    testing::Values(
        ReadCase{"SkipsBlanksAndLineEnds", " \n 42x", 1, 42, 'x'},
        ReadCase{"LeavesTheLineEndUnread", "7\n", 1, 7, '\n'},
        ReadCase{"StopsAtTheFirstNonDigit", "12a", 1, 12, 'a'},
        ReadCase{"TakesOneNumberOfTwo", "1 2", 1, 1, ' '},
        ReadCase{"NegativeKeepsItsSign", "-7\n", 1, -7, '\n'},
        ReadCase{"AcceptsPlusSign", "+7 ", 1, 7, ' '},
        ReadCase{"ReadsLeadingZeros", "007;", 1, 7, ';'},
        ReadCase{"MinusZeroIsZero", "-0", 1, 0, kEnd},
        ReadCase{"NumberAtTheEndOfInput", "\t15", 1, 15, kEnd},
        ReadCase{"LargestValue", "2147483647,", 1, INT_MAX, ','},
        ReadCase{"SmallestValue", "-2147483648,", 1, INT_MIN, ','},
        ReadCase{"OnePastLargestIsRefused", "2147483648,", 0, kUntouched, ','},
        ReadCase{"OnePastSmallestIsRefused", "-2147483649,", 0, kUntouched, ','},
        ReadCase{"TwoToThe32DoesNotWrapToZero", "4294967296\n", 0, kUntouched, '\n'},
        ReadCase{"LongRunOfDigitsIsConsumedWhole", std::string(300, '9') + "x", 0, kUntouched, 'x'},
        ReadCase{"LeadingZerosDoNotCountAsRange", std::string(300, '0') + "5.", 1, 5, '.'},
        ReadCase{"LetterIsNoNumber", "x", 0, kUntouched, 'x'},
        ReadCase{"SignWithoutDigitConsumesTheSign", "-x", 0, kUntouched, 'x'},
        ReadCase{"SignThenBlank", "- 5", 0, kUntouched, ' '},
        ReadCase{"SecondSignStaysUnread", "--1", 0, kUntouched, '-'},
        ReadCase{"SignAtTheEndOfInput", "+", 0, kUntouched, kEnd},
        ReadCase{"EmptyInputIsTheEnd", "", kEnd, kUntouched, kEnd},
        ReadCase{"OnlyWhiteSpaceIsTheEnd", " \t\n\v\f\r", kEnd, kUntouched, kEnd},
        ReadCase{"CarriageReturnIsWhiteSpace", "\r\n12\r\n", 1, 12, '\r'},
        ReadCase{"NulIsNoWhiteSpace", kNul + "1", 0, kUntouched, 0},
        ReadCase{"NoBreakSpaceByteIsNoWhiteSpace",
                 "\xA0"
                 "5",
                 0, kUntouched, 0xA0},
        ReadCase{"NextLineByteIsNoWhiteSpace",
                 "\x85"
                 "5",
                 0, kUntouched, 0x85}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ElementReadEnd, StaysAtTheEndOnceMet) {
  std::istringstream in(" 3 ");
  TSoura target = kUntouched;
  ASSERT_EQ(TSoura_readValue(in, &target), 1);
  EXPECT_EQ(TSoura_readValue(in, &target), kEnd);
  EXPECT_EQ(TSoura_readValue(in, &target), kEnd);
  EXPECT_EQ(target, 3);
}

TEST(ElementReadEnd, MillionDigitsThenANumber) {
  std::istringstream in(std::string(1000000, '8') + " -6");
  TSoura target = kUntouched;
  EXPECT_EQ(TSoura_readValue(in, &target), 0);
  EXPECT_EQ(TSoura_readValue(in, &target), 1);
  EXPECT_EQ(target, -6);
}

struct WriteCase {
  TSoura value;
  const char* text;
};

class ElementWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ElementWrite, WritesPlainDecimal) {
  std::ostringstream out;
  out << '[';
  const int written = TSoura_writeValue(out, GetParam().value);
  out << ']';
  EXPECT_EQ(out.str(), std::string("[") + GetParam().text + "]");
  EXPECT_EQ(written, static_cast<int>(std::string(GetParam().text).size()));
}

INSTANTIATE_TEST_SUITE_P(Values, ElementWrite,
                         testing::Values(WriteCase{0, "0"}, WriteCase{-7, "-7"},
                                         WriteCase{42, "42"}, WriteCase{-1, "-1"},
                                         WriteCase{1000000, "1000000"},
                                         WriteCase{INT_MAX, "2147483647"},
                                         WriteCase{INT_MIN, "-2147483648"}));

// Every digit count, each side of each power of ten, both signs, against
// C's own "%d".
TEST(ElementWriteDigitCounts, MatchesPrintfAroundEveryPowerOfTen) {
  std::vector<TSoura> values = {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX};
  for (std::int64_t power = 1; power <= 1000000000; power *= 10)
    for (const std::int64_t near : {power - 1, power, power + 1})
      for (const std::int64_t sign : {1, -1}) values.push_back(static_cast<TSoura>(sign * near));
  for (const TSoura value : values) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%d", value);
    std::ostringstream out;
    EXPECT_EQ(TSoura_writeValue(out, value), static_cast<int>(std::strlen(expected)));
    EXPECT_EQ(out.str(), expected);
  }
}

TEST(ElementWriteFailure, ReportsANegativeResult) {
  std::ostream nowhere(nullptr);
  EXPECT_LT(TSoura_writeValue(nowhere, 5), 0);
}

TEST(ElementRoundTrip, WrittenTextReadsBackAsTheSameValue) {
  for (const TSoura value : {INT_MIN, INT_MIN + 1, -100, -1, 0, 1, 99, INT_MAX - 1, INT_MAX}) {
    std::stringstream text;
    TSoura_writeValue(text, value);
    TSoura back = kUntouched;
    EXPECT_EQ(TSoura_readValue(text, &back), 1) << value;
    EXPECT_EQ(back, value);
  }
}

}  // namespace
