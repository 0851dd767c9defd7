#ifndef CONSOLESTREAMS_H
#define CONSOLESTREAMS_H

// Stream buffers for a console program's standard input and output.
//
// Output is held back until the program is about to wait for input, the
// buffer is full, or the stream is flushed. So whatever talks to the program
// (a person at a terminal, a script over pipes) sees every prompt before the
// program blocks, yet a session whose input is already waiting costs one
// write per buffer, not one per prompt.

#include <cstddef>
#include <streambuf>

// Bytes each buffer holds.
constexpr std::size_t kConsoleBufferSize = std::size_t{64} * 1024;

// Not flushed on destruction (a derived writeSome would be gone by then):
// flush the stream before it ends.
class ConsoleOutputBuffer : public std::streambuf {
 public:
  explicit ConsoleOutputBuffer(int fd);

  // errno of the first failed write, 0 while none has failed. After a
  // failure all further output is dropped and every flush fails.
  int error() const { return error_; }

 protected:
  // Hands bytes to the system. Returns how many it took (at least one), or
  // -1 with errno set. Tests override it to capture the output.
  virtual long writeSome(const char* bytes, std::size_t count);

  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();  // writes out everything buffered; false once a write failed

  int fd_;                           // where the bytes go
  int error_ = 0;                    // sticky errno of the first failed write
  char buffer_[kConsoleBufferSize];  // bytes written but not yet handed over
};

class ConsoleInputBuffer : public std::streambuf {
 public:
  // Before each refill from fd, flushes flushFirst (when not null). When
  // that flush fails, the input ends: a program whose output is lost stops
  // at what it already holds rather than read on.
  ConsoleInputBuffer(int fd, std::streambuf* flushFirst);

  // True once the input has ended (or failed): no read will be made again.
  bool ended() const { return ended_; }

  // errno of the read that failed, 0 when the input ended by itself or
  // goes on. The menu meets a failed read as the end of input.
  int error() const { return error_; }

 protected:
  // Fetches up to capacity bytes, waiting for at least one. Returns the
  // count, 0 at the end of input, -1 with errno set on an error. Tests
  // override it to feed input in chosen chunks.
  virtual long readSome(char* into, std::size_t capacity);

  int_type underflow() override;

 private:
  int fd_;                           // where the bytes come from
  std::streambuf* flushFirst_;       // output to flush before waiting
  bool ended_ = false;               // the end is final: never asked twice
  int error_ = 0;                    // errno of the read that failed, if one did
  char buffer_[kConsoleBufferSize];  // bytes read but not yet taken
};

#endif
