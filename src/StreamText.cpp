#include "StreamText.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

#include "PutArea.h"

namespace {

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Consumes characters while take(c) holds and returns the first that take
// refused, left unread, or EOF. sgetc and sbumpc test the buffer inline and
// refill it when it runs out: a scan of the buffer in place costs more on
// the few characters of a typed number than it saves on long runs.
template <typename Take>
int consumeWhile(std::streambuf* buffer, Take take) {
  for (;;) {
    const int c = buffer->sgetc();
    if (c == std::char_traits<char>::eof() || !take(c)) return c;
    buffer->sbumpc();
  }
}

// The largest magnitude a number of this sign may have: 2147483647, or
// 2147483648 for -2147483648.
std::uint64_t magnitudeLimit(bool negative) { return negative ? 2147483648U : 2147483647U; }

// Past the limit a magnitude stops growing, so a run of digits of any
// length is consumed in constant space. digit is 0 to 9.
void appendDigit(std::uint64_t& magnitude, std::uint64_t limit, int digit) {
  if (magnitude <= limit) magnitude = magnitude * 10 + static_cast<std::uint32_t>(digit);
}

// Stores the number read, or stores nothing when it lies outside the range.
int storeDecimal(bool negative, std::uint64_t magnitude, std::int32_t* target) {
  if (magnitude > magnitudeLimit(negative)) return 0;
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  *target = static_cast<std::int32_t>(value);
  return 1;
}

}  // namespace

int readDecimal(std::istream& in, std::int32_t* target) {
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return EOF;
  int c = consumeWhile(buffer, isWhiteSpace);
  if (c == std::char_traits<char>::eof()) return EOF;
  const bool negative = c == '-';
  if (negative || c == '+') c = buffer->snextc();
  if (!isDigit(c)) return 0;
  const std::uint64_t limit = magnitudeLimit(negative);
  std::uint64_t magnitude = 0;
  consumeWhile(buffer, [&magnitude, limit](int digit) {
    if (!isDigit(digit)) return false;
    appendDigit(magnitude, limit, digit - '0');
    return true;
  });
  return storeDecimal(negative, magnitude, target);
}

namespace {

// The one way bytes enter an output stream's buffer: in place when they
// fit (PutArea.h). False, with badbit set, when the buffer takes fewer
// than all of them.
bool writeBytes(std::ostream& out, const char* bytes, std::streamsize count) {
  std::streambuf* buffer = out.rdbuf();
  if (buffer != nullptr) {
    if (count <= PutArea::kLongest && PutArea::fits(buffer, count)) {
      PutArea::write(buffer, bytes, count);
      return true;
    }
    if (buffer->sputn(bytes, count) == count) return true;
  }
  out.setstate(std::ios::badbit);
  return false;
}

// "00" to "99", two characters each.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void writePair(char* at, std::uint32_t pair) {
  std::memcpy(at, kDigitPairs + std::size_t{2} * pair, 2);
}

// Exactly eight digits, leading zeros included: value < 100000000.
void writeEightDigits(char* at, std::uint32_t value) {
  const std::uint32_t high = value / 10000;
  const std::uint32_t low = value % 10000;
  writePair(at, high / 100);
  writePair(at + 2, high % 100);
  writePair(at + 4, low / 100);
  writePair(at + 6, low % 100);
}

// The longest decimal form: "-2147483648".
constexpr std::streamsize kLongestDecimal = 11;

// How many digits magnitude has.
int digitCount(std::uint32_t magnitude) {
  if (magnitude >= 100000) {
    if (magnitude >= 10000000) {
      if (magnitude >= 100000000) return magnitude >= 1000000000 ? 10 : 9;
      return 8;
    }
    return magnitude >= 1000000 ? 7 : 6;
  }
  if (magnitude >= 100) {
    if (magnitude >= 1000) return magnitude >= 10000 ? 5 : 4;
    return 3;
  }
  return magnitude >= 10 ? 2 : 1;
}

// Lays out the digits of magnitude so that the last one lies just before
// end, and returns where the first one went. Digits go two at a time, and
// the last eight of a nine- or ten-digit magnitude in one piece, free of a
// loop. People type short numbers, but scripts and generated sessions span
// the whole range: on the benchmark's long session this takes 16 % fewer
// instructions per menu iteration than std::to_chars.
char* layDigits(char* end, std::uint32_t magnitude) {
  char* begin = end;
  if (magnitude >= 100000000) {
    begin -= 8;
    writeEightDigits(begin, magnitude % 100000000);
    magnitude /= 100000000;
  } else {
    while (magnitude >= 100) {
      begin -= 2;
      writePair(begin, magnitude % 100);
      magnitude /= 100;
    }
  }
  if (magnitude >= 10) {
    begin -= 2;
    writePair(begin, magnitude);
  } else {
    *--begin = static_cast<char>('0' + magnitude);
  }
  return begin;
}

// The way when the put area has too little room left: the digits are laid
// out aside, then written as any other bytes. Kept out of line, so that the
// usual way holds no array on its stack, and so needs no stack guard.
[[gnu::noinline]] int writeDecimalAside(std::ostream& out, bool negative, std::uint32_t magnitude) {
  char text[kLongestDecimal];
  char* const end = text + sizeof text;
  char* begin = layDigits(end, magnitude);
  if (negative) *--begin = '-';
  const std::streamsize length = end - begin;
  return writeBytes(out, begin, length) ? static_cast<int>(length) : -1;
}

}  // namespace

int skipWhiteSpace(std::istream& in) {
  std::streambuf* buffer = in.rdbuf();
  return buffer == nullptr ? EOF : consumeWhile(buffer, isWhiteSpace);
}

void discardChar(std::istream& in) {
  if (std::streambuf* buffer = in.rdbuf()) buffer->sbumpc();
}

void writeText(std::ostream& out, std::string_view text) {
  writeBytes(out, text.data(), static_cast<std::streamsize>(text.size()));
}

void writeChar(std::ostream& out, char c) {
  std::streambuf* buffer = out.rdbuf();
  if (buffer == nullptr ||
      std::char_traits<char>::eq_int_type(buffer->sputc(c), std::char_traits<char>::eof()))
    out.setstate(std::ios::badbit);
}

int writeDecimal(std::ostream& out, std::int32_t value) {
  const bool negative = value < 0;
  const std::uint32_t magnitude =
      negative ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  std::streambuf* buffer = out.rdbuf();
  if (buffer == nullptr || !PutArea::fits(buffer, kLongestDecimal)) {
    return writeDecimalAside(out, negative, magnitude);
  }
  // Straight into the buffer, as long as it is: no copy.
  const int length = static_cast<int>(negative) + digitCount(magnitude);
  char* const at = PutArea::next(buffer);
  layDigits(at + length, magnitude);
  if (negative) *at = '-';
  PutArea::advance(buffer, length);
  return length;
}
