// The element's text form: what a read takes from the input, what it stores,
// and what it leaves behind for the next read; what a write puts out. Each
// case runs over every way the text can reach or leave the stream buffer,
// so a fault at a buffer's edge fails the case it breaks.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "MemoryConsole.h"
#include "StreamText.h"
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

// How the input reaches the reader: a string stream holding all of it, or
// the console's input buffer refilled whole or a few bytes at a time, so
// that a number is split across refills at every place.
struct Delivery {
  const char* name;
  bool stringStream;
  std::vector<std::size_t> chunkSizes;  // for the console buffer; none: all at once
};

std::ostream& operator<<(std::ostream& os, const Delivery& d) { return os << d.name; }

const Delivery kDeliveries[] = {
    {"FromAStringStream", true, {}}, {"InOneRefill", false, {}},  {"InChunksOf1", false, {1}},
    {"InChunksOf2", false, {2}},     {"InChunksOf3", false, {3}},
};

// The stream buffer a delivery reads from.
std::unique_ptr<std::streambuf> inputFor(const Delivery& delivery, const std::string& text) {
  if (delivery.stringStream) return std::make_unique<std::stringbuf>(text, std::ios::in);
  return std::make_unique<ChunkedInput>(text, delivery.chunkSizes, nullptr);
}

class ElementRead : public testing::TestWithParam<std::tuple<ReadCase, Delivery>> {};

TEST_P(ElementRead, StoresValueAndLeavesTheRest) {
  const auto& [c, delivery] = GetParam();
  const auto buffer = inputFor(delivery, c.input);
  std::istream in(buffer.get());
  TSoura target = kUntouched;
  EXPECT_EQ(TSoura_readValue(in, &target), c.result);
  EXPECT_EQ(target, c.stored);
  EXPECT_EQ(buffer->sgetc(), c.next);
}

const std::string kNul(1, '\0');

const ReadCase kReadCases[] = {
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
    ReadCase{"TenTimesTheLargestIsRefused", "21474836470,", 0, kUntouched, ','},
    ReadCase{"TenTimesTheSmallestIsRefused", "-21474836480,", 0, kUntouched, ','},
    ReadCase{"TwoToThe64DoesNotWrapToZero", "18446744073709551616\n", 0, kUntouched, '\n'},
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
             0, kUntouched, 0x85}};

// A read that stores nothing takes the sign and the digits it met, and no
// more: so one that took two characters or more met digits out of range,
// which is how the menu tells its listener why a read failed.
struct RefusalCase {
  const char* name;
  const char* input;
  int result;
  std::streamoff taken;  // after the white space
};

// A case is named by its name in a failure, not by its bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class ReadRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ReadRefusal, TakesTwoCharactersOrMoreOnlyForDigitsOutOfRange) {
  std::istringstream in(GetParam().input);
  skipWhiteSpace(in);
  const std::streamoff from = in.tellg();
  std::int32_t target = kUntouched;
  EXPECT_EQ(readDecimal(in, &target), GetParam().result);
  EXPECT_EQ(target, kUntouched);
  EXPECT_EQ(in.tellg() - from, GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadRefusal,
                         testing::Values(RefusalCase{"Letter", " x", 0, 0},
                                         RefusalCase{"SignAndLetter", "-x", 0, 1},
                                         RefusalCase{"TwoSigns", "+-5", 0, 1},
                                         RefusalCase{"BeyondTheRange", "\t99999999999x", 0, 11},
                                         RefusalCase{"BelowTheRange", "-2147483649", 0, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkipWhiteSpace, StopsAtTheNumberAndLeavesItUnread) {
  std::istringstream in(" \t\n\v\f\r-5");
  EXPECT_EQ(skipWhiteSpace(in), '-');
  std::int32_t value = 0;
  EXPECT_EQ(readDecimal(in, &value), 1);
  EXPECT_EQ(value, -5);
}

INSTANTIATE_TEST_SUITE_P(Cases, ElementRead,
                         testing::Combine(testing::ValuesIn(kReadCases),
                                          testing::ValuesIn(kDeliveries)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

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

std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.text; }

// Where the text goes: a fresh string stream (which has no room yet, so
// the write goes through sputn), the console's output buffer with room to
// spare (the write goes straight into it), and that buffer with only a few
// bytes left, so the text must straddle a flush.
enum class Sink { kFreshStringStream, kBufferWithRoom, kBufferAlmostFull };

// Writes value as an element to the sink, returning what the sink ended up
// with and, in *result, what the write returned.
std::string writeThrough(Sink sink, TSoura value, int* result, std::size_t roomLeft = 3) {
  if (sink == Sink::kFreshStringStream) {
    std::ostringstream out;
    *result = TSoura_writeValue(out, value);
    return out.str();
  }
  CapturedOutput buffer;
  std::ostream out(&buffer);
  const std::size_t filler = sink == Sink::kBufferAlmostFull ? kConsoleBufferSize - roomLeft : 7;
  out << std::string(filler, '.');
  *result = TSoura_writeValue(out, value);
  out.flush();
  return buffer.text.substr(filler);
}

const char* nameOf(Sink sink) {
  switch (sink) {
    case Sink::kFreshStringStream:
      return "IntoAFreshStringStream";
    case Sink::kBufferWithRoom:
      return "IntoABufferWithRoom";
    case Sink::kBufferAlmostFull:
      return "IntoABufferAlmostFull";
  }
  return "";
}

std::ostream& operator<<(std::ostream& os, Sink sink) { return os << nameOf(sink); }

const Sink kSinks[] = {Sink::kFreshStringStream, Sink::kBufferWithRoom, Sink::kBufferAlmostFull};

class ElementWrite : public testing::TestWithParam<std::tuple<WriteCase, Sink>> {};

TEST_P(ElementWrite, WritesPlainDecimal) {
  const auto& [c, sink] = GetParam();
  int written = 0;
  EXPECT_EQ(writeThrough(sink, c.value, &written), c.text);
  EXPECT_EQ(written, static_cast<int>(std::strlen(c.text)));
}

const WriteCase kWriteCases[] = {{0, "0"},
                                 {-7, "-7"},
                                 {42, "42"},
                                 {-1, "-1"},
                                 {123456, "123456"},
                                 {-12345, "-12345"},
                                 {1000000, "1000000"},
                                 {INT_MAX, "2147483647"},
                                 {INT_MIN, "-2147483648"}};

INSTANTIATE_TEST_SUITE_P(Values, ElementWrite,
                         testing::Combine(testing::ValuesIn(kWriteCases),
                                          testing::ValuesIn(kSinks)),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param).text;
                           if (name[0] == '-') name[0] = 'M';  // a minus is no name character
                           return name + "_" + nameOf(std::get<1>(info.param));
                         });

// Every digit count, each side of each power of ten, both signs, into every
// sink, against C's own "%d". Into the almost full buffer with every room
// from none to all eleven characters.
TEST(ElementWriteDigitCounts, MatchesPrintfAroundEveryPowerOfTen) {
  std::vector<TSoura> values = {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX};
  for (std::int64_t power = 1; power <= 1000000000; power *= 10)
    for (const std::int64_t near : {power - 1, power, power + 1})
      for (const std::int64_t sign : {1, -1}) values.push_back(static_cast<TSoura>(sign * near));
  for (const TSoura value : values) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%d", value);
    for (const Sink sink : kSinks) {
      for (std::size_t room = 0; room <= (sink == Sink::kBufferAlmostFull ? 11U : 0U); ++room) {
        int written = 0;
        EXPECT_EQ(writeThrough(sink, value, &written, room), expected)
            << nameOf(sink) << ", room " << room;
        EXPECT_EQ(written, static_cast<int>(std::strlen(expected)));
      }
    }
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
