#include "StreamText.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

namespace {

// The white space of the C locale's isspace: ' ' and \t \n \v \f \r (9 to 13).
bool isWhiteSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// A streambuf keeps its get and put areas behind protected accessors. A
// class derived from it may take pointers to them, and such a pointer works
// on any streambuf: so text is scanned and written in place, without a
// virtual call or a second bounds test per character.
struct BufferAreas : std::streambuf {
  static const char* unread(std::streambuf* b) { return (b->*&BufferAreas::gptr)(); }
  static const char* unreadEnd(std::streambuf* b) { return (b->*&BufferAreas::egptr)(); }
  static void consume(std::streambuf* b, int count) { (b->*&BufferAreas::gbump)(count); }
  static char* room(std::streambuf* b) { return (b->*&BufferAreas::pptr)(); }
  static char* roomEnd(std::streambuf* b) { return (b->*&BufferAreas::epptr)(); }
  static void fill(std::streambuf* b, int count) { (b->*&BufferAreas::pbump)(count); }
};

// Consumes characters while take(c) holds, scanning the buffered ones in
// place and refilling when they run out. Returns the first character that
// take refused, left unread, or EOF.
template <typename Take>
int consumeWhile(std::streambuf* buffer, Take take) {
  for (;;) {
    const char* const begin = BufferAreas::unread(buffer);
    const char* const end = BufferAreas::unreadEnd(buffer);
    // gbump counts in int: a huge string buffer is scanned in parts.
    const char* const stop = end - begin > INT_MAX ? begin + INT_MAX : end;
    const char* next = begin;
    while (next < stop && take(static_cast<unsigned char>(*next))) ++next;
    BufferAreas::consume(buffer, static_cast<int>(next - begin));
    if (next < stop) return static_cast<unsigned char>(*next);
    const int c = buffer->sgetc();  // the refill step
    if (c == std::char_traits<char>::eof() || !take(c)) return c;
    buffer->sbumpc();
  }
}

// Copies count bytes, from sizeof(Word) to twice that, as two words that
// overlap when count is less than twice.
template <typename Word>
void copyAsTwoWords(char* to, const char* from, std::size_t count) {
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
}

// Most writes here are a few bytes: up to 16 of them move with no library call.
void copyBytes(char* to, const char* from, std::size_t count) {
  if (count >= 8 && count <= 16)
    copyAsTwoWords<std::uint64_t>(to, from, count);
  else if (count >= 4 && count < 8)
    copyAsTwoWords<std::uint32_t>(to, from, count);
  else
    std::memcpy(to, from, count);
}

// The one place bytes enter an output stream's buffer. False, with badbit
// set, when the buffer takes fewer than all of them.
bool writeBytes(std::ostream& out, const char* bytes, std::streamsize count) {
  std::streambuf* buffer = out.rdbuf();
  if (buffer != nullptr) {
    char* const room = BufferAreas::room(buffer);
    if (BufferAreas::roomEnd(buffer) - room >= count) {
      copyBytes(room, bytes, static_cast<std::size_t>(count));
      BufferAreas::fill(buffer, static_cast<int>(count));
      return true;
    }
    if (buffer->sputn(bytes, count) == count) return true;
  }
  out.setstate(std::ios::badbit);
  return false;
}

}  // namespace

namespace {

// The largest magnitude a number of this sign may have: 2147483647, or
// 2147483648 for -2147483648.
std::uint64_t magnitudeLimit(bool negative) { return negative ? 2147483648U : 2147483647U; }

// Past the limit a magnitude stops growing, so a run of digits of any
// length is consumed in constant space.
void appendDigit(std::uint64_t& magnitude, std::uint64_t limit, int digit) {
  if (magnitude <= limit) magnitude = magnitude * 10 + static_cast<std::uint32_t>(digit - '0');
}

int storeDecimal(bool negative, std::uint64_t magnitude, std::int32_t* target) {
  if (magnitude > magnitudeLimit(negative)) return 0;
  const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude)
                                      : static_cast<std::int64_t>(magnitude);
  *target = static_cast<std::int32_t>(value);
  return 1;
}

// The common case: the number and the character after it are already in
// the buffer. Consumes them as readDecimal does and returns its result, or
// returns -2 having consumed nothing when the buffer runs out first.
constexpr int kRanOut = -2;

int readDecimalInPlace(std::streambuf* buffer, std::int32_t* target) {
  const char* const begin = BufferAreas::unread(buffer);
  const char* end = BufferAreas::unreadEnd(buffer);
  if (end - begin > INT_MAX) end = begin + INT_MAX;  // gbump counts in int
  const char* next = begin;
  while (next < end && isWhiteSpace(static_cast<unsigned char>(*next))) ++next;
  if (next == end) return kRanOut;
  const bool negative = *next == '-';
  if (negative || *next == '+') ++next;
  const char* const digits = next;
  const std::uint64_t limit = magnitudeLimit(negative);
  std::uint64_t magnitude = 0;
  while (next < end && isDigit(static_cast<unsigned char>(*next)))
    appendDigit(magnitude, limit, *next++);
  if (next == end) return kRanOut;
  BufferAreas::consume(buffer, static_cast<int>(next - begin));
  return next == digits ? 0 : storeDecimal(negative, magnitude, target);
}

}  // namespace

int readDecimal(std::istream& in, std::int32_t* target) {
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return EOF;
  const int inPlace = readDecimalInPlace(buffer, target);
  if (inPlace != kRanOut) return inPlace;

  // The number runs on past what is buffered: take it piece by piece.
  int c = consumeWhile(buffer, isWhiteSpace);
  if (c == std::char_traits<char>::eof()) return EOF;
  const bool negative = c == '-';
  if (negative || c == '+') c = buffer->snextc();
  if (!isDigit(c)) return 0;
  const std::uint64_t limit = magnitudeLimit(negative);
  std::uint64_t magnitude = 0;
  consumeWhile(buffer, [&magnitude, limit](int digit) {
    if (!isDigit(digit)) return false;
    appendDigit(magnitude, limit, digit);
    return true;
  });
  return storeDecimal(negative, magnitude, target);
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

namespace {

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

}  // namespace

int writeDecimal(std::ostream& out, std::int32_t value) {
  char text[11];  // "-2147483648"
  char* const end = text + sizeof text;
  char* begin = end;
  std::uint32_t magnitude =
      value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Most values of a 32-bit range have nine or ten digits: the last eight
  // come in one piece, free of a loop.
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
  if (value < 0) *--begin = '-';
  const std::streamsize length = end - begin;
  return writeBytes(out, begin, length) ? static_cast<int>(length) : -1;
}
