#ifndef CONSOLEPLATFORM_H
#define CONSOLEPLATFORM_H

// The console's system calls: the one seam between the program and the
// platform it runs on. Each platform has its own source file
// (ConsolePlatformPosix.cpp, ConsolePlatformWindows.cpp) and the build
// compiles exactly one; nothing else in the program calls the system.
//
// Streams are named by their C descriptor numbers. Bytes pass unchanged:
// there is no line-end translation on any platform.

#include <cstddef>

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

// Fetches up to capacity bytes from stream, waiting for at least one.
// Returns the count, 0 at the end of input, -1 with errno set on an error.
long consoleRead(int stream, char* into, std::size_t capacity);

// Hands up to count bytes to stream, waiting until it takes at least one.
// Returns how many it took, or -1 with errno set.
long consoleWrite(int stream, const char* bytes, std::size_t count);

// True when stream is an interactive terminal (a console window on Windows).
bool consoleIsTerminal(int stream);

#endif
