/*
 * Forwards reads and writes to another buffer, counting the bytes that get through; with no get or
 * put area set, every byte passes these overrides.
 */
#include "StreamCount.h"

// A stream with no buffer has nothing to read and takes nothing.

std::streambuf::int_type CountedInput::underflow() {
  // A peek leaves the byte in source_, so taken_ stays put.
  return source_ == nullptr ? traits_type::eof() : source_->sgetc();
}

std::streambuf::int_type CountedInput::uflow() {
  if (source_ == nullptr) return traits_type::eof();
  const int_type c = source_->sbumpc();
  if (!traits_type::eq_int_type(c, traits_type::eof())) ++taken_;
  return c;
}

std::streambuf::int_type CountedOutput::overflow(int_type c) {
  // An eof argument carries no byte: report success, count nothing.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (sink_ == nullptr) return traits_type::eof();
  const int_type put = sink_->sputc(traits_type::to_char_type(c));
  if (!traits_type::eq_int_type(put, traits_type::eof())) ++written_;
  return put;
}

std::streamsize CountedOutput::xsputn(const char* bytes, std::streamsize count) {
  if (sink_ == nullptr) return 0;
  const std::streamsize put = sink_->sputn(bytes, count);
  // A short write counts only what sink_ accepted: 5 of 8 adds 5.
  if (put > 0) written_ += static_cast<std::size_t>(put);
  return put;
}

int CountedOutput::sync() { return sink_ == nullptr ? -1 : sink_->pubsync(); }
