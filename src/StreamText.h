#ifndef STREAMTEXT_H
#define STREAMTEXT_H

// Text on a stream, the way C's stdio does it on a FILE: decimal integers
// read and written as the "%d" conversion does, single characters, and
// plain strings. Everything works directly on the stream's buffer; a read
// neither consults nor changes the stream's state flags, and a write that
// the buffer refuses sets badbit.

#include <cstdint>
#include <iosfwd>
#include <string_view>

// White space, as the C locale's isspace has it: blank, \t, \n, \v, \f
// and \r (9 to 13). The one place that says what white space is.
inline bool isWhiteSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Skips white space. Returns the first character after it, left unread, or
// EOF. readDecimal starts with it.
int skipWhiteSpace(std::istream& in);

// Reads one integer into *target. Skips white space, takes an optional + or
// - and the longest run of digits, and leaves the character after them
// unread.
// Returns 1 when a value was stored; 0 when no number starts here or it lies
// outside the 32-bit range (the target is untouched; a sign and any digits
// are consumed, the character that stopped the read is not); EOF when the
// input ended before a number began.
int readDecimal(std::istream& in, std::int32_t* target);

// Takes one character, whatever it is, and drops it. Nothing at the end.
void discardChar(std::istream& in);

// Writes value in decimal: a minus sign when negative, no fill, no separator.
// Returns the number of characters written, or -1 when the write failed.
int writeDecimal(std::ostream& out, std::int32_t value);

// Write text or one character as they are.
void writeText(std::ostream& out, std::string_view text);
void writeChar(std::ostream& out, char c);

#endif
