#include "StreamText.h"

#include <charconv>
#include <cstdio>
#include <istream>
#include <ostream>

namespace {

// The white space of the C locale's isspace: ' ' and \t \n \v \f \r (9 to 13).
bool isWhiteSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The one place bytes enter an output stream's buffer. False, with badbit
// set, when the buffer takes fewer than all of them.
bool writeBytes(std::ostream& out, const char* bytes, std::streamsize count) {
  std::streambuf* buffer = out.rdbuf();
  if (buffer != nullptr && buffer->sputn(bytes, count) == count) return true;
  out.setstate(std::ios::badbit);
  return false;
}

}  // namespace

int readDecimal(std::istream& in, std::int32_t* target) {
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return EOF;

  int c = buffer->sgetc();
  while (isWhiteSpace(c)) c = buffer->snextc();
  if (c == std::char_traits<char>::eof()) return EOF;

  const bool negative = c == '-';
  if (negative || c == '+') c = buffer->snextc();
  if (!isDigit(c)) return 0;

  // The magnitude stops growing once it would pass the limit, so a run of
  // digits of any length is consumed in constant space.
  const std::uint32_t limit = negative ? 2147483648U : 2147483647U;
  std::uint32_t magnitude = 0;
  bool outOfRange = false;
  do {
    const auto digit = static_cast<std::uint32_t>(c - '0');
    if (magnitude <= (limit - digit) / 10)
      magnitude = magnitude * 10 + digit;
    else
      outOfRange = true;
    c = buffer->snextc();
  } while (isDigit(c));
  if (outOfRange) return 0;

  const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : magnitude;
  *target = static_cast<std::int32_t>(value);
  return 1;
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
  char text[11];  // "-2147483648"
  const char* const end = std::to_chars(text, text + sizeof text, value).ptr;
  const std::streamsize length = end - text;
  return writeBytes(out, text, length) ? static_cast<int>(length) : -1;
}
