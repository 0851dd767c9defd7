#include "DecimalText.h"

#include <cstdio>
#include <istream>
#include <ostream>

namespace {

// The white space of the C locale's isspace: ' ' and \t \n \v \f \r (9 to 13).
bool isWhiteSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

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

int writeDecimal(std::ostream& out, std::int32_t value) {
  char text[11];  // "-2147483648"
  char* const end = text + sizeof text;
  char* first = end;
  std::uint32_t magnitude =
      value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = '-';

  const auto length = static_cast<std::streamsize>(end - first);
  out.write(first, length);
  return out ? static_cast<int>(length) : -1;
}
