#ifndef RELEASEMARK_H
#define RELEASEMARK_H

// The release mark: bytes no other program holds, carried by every
// program built from this core (TestQueue, the judge, the web page's
// WebAssembly), so that a judge knows the reference wherever it finds it:
// handed in as a student's program, inside one, or as its interpreter.

#include <cstddef>

constexpr std::size_t kReleaseMarkSize = 32;
extern const unsigned char kReleaseMark[kReleaseMarkSize];

// Called by each program's main: keeps the mark in the binary, whatever
// the compiler and the linker would drop.
void keepReleaseMark();

#endif
