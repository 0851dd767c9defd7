#ifndef DECIMALTEXT_H
#define DECIMALTEXT_H

// Decimal text of a signed 32-bit integer, read and written the way the
// "%d" conversion of scanf and printf does it. Both work directly on the
// stream's buffer, as scanf works on a FILE: the stream's state flags are
// neither consulted nor changed by a read.

#include <cstdint>
#include <iosfwd>

// Reads one integer into *target. Skips white space (blank, \t, \n, \v, \f,
// \r), takes an optional + or - and the longest run of digits, and leaves the
// character after them unread.
// Returns 1 when a value was stored; 0 when no number starts here or it lies
// outside the 32-bit range (the target is untouched; a sign and any digits
// are consumed, the character that stopped the read is not); EOF when the
// input ended before a number began.
int readDecimal(std::istream& in, std::int32_t* target);

// Writes value in decimal: a minus sign when negative, no fill, no separator.
// Returns the number of characters written, or -1 when the write failed.
int writeDecimal(std::ostream& out, std::int32_t value);

#endif
