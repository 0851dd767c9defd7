#ifndef TSTOIXEIOYOURAS_H
#define TSTOIXEIOYOURAS_H

// The queue's element. This module alone knows what an element is and what
// its text looks like; the queue and the menu move elements only through the
// three operations below.

#include <cstdint>
#include <iosfwd>

// A signed 32-bit integer, held and passed by value; every bit pattern is a
// valid element. Its text form is plain decimal, as "%d" writes it.
typedef std::int32_t TSoura;

// Stores value into *target.
void TSoura_setValue(TSoura* target, TSoura value);

// Reads one element's text from in into *target. Returns 1 when it stored a
// value, 0 when the text there is no element (target untouched), EOF when
// the input ended first. See readDecimal for the exact rules.
int TSoura_readValue(std::istream& in, TSoura* target);

// Writes value's text to out, with no separator or line end. Returns the
// number of characters written, negative on a write error.
int TSoura_writeValue(std::ostream& out, TSoura value);

#endif
