#ifndef STREAMCOUNT_H
#define STREAMCOUNT_H

// Streams that count the bytes passing through them to another stream's
// buffer, so that what a round read and wrote can be told in offsets. Each
// byte costs a virtual call: they serve a listener, never the console.

#include <cstddef>
#include <streambuf>

// Reads from source, holding no byte of its own: what is not taken stays
// in source, as if read from it directly.
class CountedInput : public std::streambuf {
 public:
  explicit CountedInput(std::streambuf* source) : source_(source) {}
  std::size_t taken() const { return taken_; }

 protected:
  int_type underflow() override;
  int_type uflow() override;

 private:
  std::streambuf* source_;
  std::size_t taken_ = 0;
};

// Writes through to sink at once, holding no byte of its own.
class CountedOutput : public std::streambuf {
 public:
  explicit CountedOutput(std::streambuf* sink) : sink_(sink) {}
  std::size_t written() const { return written_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

 private:
  std::streambuf* sink_;
  std::size_t written_ = 0;
};

#endif
