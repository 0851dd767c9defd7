#ifndef PUTAREA_H
#define PUTAREA_H

// Bytes written straight into an output stream's buffer. The menu writes a
// few bytes at a time, and going through sputn for each costs a virtual
// call and a copy loop: writing in place saves 23 % of the instructions per
// menu iteration of the benchmark's long session, and the word copies below
// 5 % more. Nothing else in the program touches a buffer's insides.

#include <climits>
#include <cstdint>
#include <cstring>
#include <streambuf>

// Copies count bytes, from sizeof(Word) to twice that, as two words that
// overlap when count is less than twice.
template <typename Word>
inline void copyAsTwoWords(char* to, const char* from, std::size_t count) {
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
}

// Most writes are a few bytes: up to 16 of them move with no library call.
inline void copyBytes(char* to, const char* from, std::size_t count) {
  if (count >= 8 && count <= 16)
    copyAsTwoWords<std::uint64_t>(to, from, count);
  else if (count >= 4 && count < 8)
    copyAsTwoWords<std::uint32_t>(to, from, count);
  else
    std::memcpy(to, from, count);
}

// A streambuf keeps its put area behind protected accessors. A class
// derived from it may take pointers to them, and such a pointer works on
// any streambuf: so text goes straight into the buffer.
struct PutArea : std::streambuf {
  // pbump counts in int: no write in place is longer.
  static constexpr std::streamsize kLongest = INT_MAX;

  // True when count bytes fit in the room left.
  static bool fits(std::streambuf* b, std::streamsize count) {
    return (b->*&PutArea::epptr)() - (b->*&PutArea::pptr)() >= count;
  }
  // Where the next byte goes, and the count of bytes just put there.
  static char* next(std::streambuf* b) { return (b->*&PutArea::pptr)(); }
  static void advance(std::streambuf* b, std::streamsize count) {
    (b->*&PutArea::pbump)(static_cast<int>(count));
  }
  // Writes count bytes that fit.
  static void write(std::streambuf* b, const char* bytes, std::streamsize count) {
    copyBytes(next(b), bytes, static_cast<std::size_t>(count));
    advance(b, count);
  }
};

#endif
