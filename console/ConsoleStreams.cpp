#include "ConsoleStreams.h"

#include <cerrno>

#include "ConsolePlatform.h"

ConsoleOutputBuffer::ConsoleOutputBuffer(int fd) : fd_(fd) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

long ConsoleOutputBuffer::writeSome(const char* bytes, std::size_t count) {
  return consoleWrite(fd_, bytes, count);
}

bool ConsoleOutputBuffer::drain() {
  const char* next = pbase();
  while (error_ == 0 && next < pptr()) {
    const long taken = writeSome(next, static_cast<std::size_t>(pptr() - next));
    if (taken > 0)
      next += taken;
    else
      error_ = (taken < 0 && errno != 0) ? errno : EIO;
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return error_ == 0;
}

ConsoleOutputBuffer::int_type ConsoleOutputBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int ConsoleOutputBuffer::sync() { return drain() ? 0 : -1; }

ConsoleInputBuffer::ConsoleInputBuffer(int fd, std::streambuf* flushFirst)
    : fd_(fd), flushFirst_(flushFirst) {
  setg(buffer_, buffer_, buffer_);
}

long ConsoleInputBuffer::readSome(char* into, std::size_t capacity) {
  return consoleRead(fd_, into, capacity);
}

// The refill step: the only place the program waits for input.
ConsoleInputBuffer::int_type ConsoleInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (ended_) return traits_type::eof();

  if (flushFirst_ != nullptr && flushFirst_->pubsync() != 0) {
    ended_ = true;
    return traits_type::eof();
  }
  // A read error (a closed descriptor, say) ends the input too, and is
  // kept, for the program to report rather than pass for an end.
  const long got = readSome(buffer_, sizeof buffer_);
  if (got <= 0) {
    if (got < 0) error_ = errno != 0 ? errno : EIO;
    ended_ = true;
    return traits_type::eof();
  }
  setg(buffer_, buffer_, buffer_ + got);
  return traits_type::to_int_type(*gptr());
}
