// The console on POSIX systems: plain read and write on the descriptors.

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "ConsolePlatform.h"

namespace {

// Waits until stream is ready for events, for descriptors left non-blocking
// by whoever started the program.
void awaitReady(int stream, short events) {
  pollfd watch{stream, events, 0};
  while (poll(&watch, 1, -1) < 0 && errno == EINTR) {
  }
}

bool mustRetry(int stream, short events) {
  if (errno == EINTR) return true;
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    awaitReady(stream, events);
    return true;
  }
  return false;
}

}  // namespace

long consoleRead(int stream, char* into, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(stream, into, capacity);
    if (got >= 0 || !mustRetry(stream, POLLIN)) return got;
  }
}

long consoleWrite(int stream, const char* bytes, std::size_t count) {
  for (;;) {
    const ssize_t written = ::write(stream, bytes, count);
    if (written >= 0 || !mustRetry(stream, POLLOUT)) return written;
  }
}

bool consoleIsTerminal(int stream) { return ::isatty(stream) == 1; }
