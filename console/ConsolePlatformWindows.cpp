// The console on Windows: the standard handles, read and written with
// ReadFile and WriteFile. Nothing passes through the C runtime's text mode,
// so bytes go out as the program writes them (LF line ends, as on Linux) and
// CRLF input arrives whole, for the reader to skip as white space.

#define NOMINMAX  // no min and max macros from windows.h
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>

#include "ConsolePlatform.h"

namespace {

// The program reads standard input and writes standard output, nothing else.
HANDLE handleOf(int stream) {
  return GetStdHandle(stream == kStandardInput ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
}

bool isConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

// Windows has no SIGPIPE: a reader that went away is a write error like
// any other, and is reported as one.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:  // what Wine says of a pipe whose reader has gone
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

DWORD clampedCount(std::size_t count) {
  constexpr std::size_t kMost = std::size_t{1} << 30;
  return static_cast<DWORD>(count < kMost ? count : kMost);
}

}  // namespace

long consoleRead(int stream, char* into, std::size_t capacity) {
  const HANDLE handle = handleOf(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return 0;  // no input at all
  DWORD got = 0;
  if (!ReadFile(handle, into, clampedCount(capacity), &got, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // writer closed it
    errno = errnoOf(error);
    return -1;
  }
  // At a console, a line that starts with Ctrl-Z ends the input, as Ctrl-D
  // does at a Unix terminal. In a pipe or a file it is a byte like any other.
  if (got > 0 && into[0] == '\x1a' && isConsole(handle)) return 0;
  return static_cast<long>(got);
}

long consoleWrite(int stream, const char* bytes, std::size_t count) {
  const HANDLE handle = handleOf(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  DWORD written = 0;
  if (!WriteFile(handle, bytes, clampedCount(count), &written, nullptr)) {
    errno = errnoOf(GetLastError());
    return -1;
  }
  return static_cast<long>(written);
}

bool consoleIsTerminal(int stream) { return isConsole(handleOf(stream)); }
