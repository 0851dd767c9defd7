#ifndef MEMORYCONSOLE_H
#define MEMORYCONSOLE_H

// The program's console stream buffers with memory in place of descriptors:
// input handed over in chosen chunk sizes, output captured in a string. The
// menu runs over them exactly as it runs over standard input and output.

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConsoleStreams.h"

class CapturedOutput : public ConsoleOutputBuffer {
 public:
  CapturedOutput() : ConsoleOutputBuffer(-1) {}

  // From now on the sink takes at most capacity bytes in all, then fails
  // with failure, as a full disk does.
  void limitTo(std::size_t capacity, int failure = ENOSPC) {
    capacity_ = capacity;
    failure_ = failure;
  }

  std::string text;  // every byte handed over so far
  int writes = 0;    // calls that handed bytes over

 protected:
  long writeSome(const char* bytes, std::size_t count) override;

 private:
  std::optional<std::size_t> capacity_;
  int failure_ = 0;
};

class ChunkedInput : public ConsoleInputBuffer {
 public:
  // Hands input over in the given chunk sizes, cycling through them (all
  // that is left at once when there are none). A size of 0 reports an end
  // of input at that point even though bytes remain. Flushes output (when
  // given) before each read, as standard input does.
  ChunkedInput(std::string_view input, std::vector<std::size_t> chunkSizes, CapturedOutput* output)
      : ConsoleInputBuffer(-1, output),
        input_(input),
        sizes_(std::move(chunkSizes)),
        output_(output) {}

  // From now on, once its input is all handed over, the next read fails
  // with failure instead of reporting the end.
  void failAtTheEnd(int failure) { failure_ = failure; }

  // What output had been handed over each time the program waited for
  // input (nothing is recorded without an output).
  std::vector<std::string> transcriptAtEachWait;

 protected:
  long readSome(char* into, std::size_t capacity) override;

 private:
  std::string_view input_;
  std::vector<std::size_t> sizes_;
  std::size_t nextSize_ = 0;
  CapturedOutput* output_;
  int failure_ = 0;
};

struct MenuRun {
  int status;
  std::string output;
};

// Runs the menu on input held in a string stream.
MenuRun runMenuOnStrings(std::string_view input);

// Runs the menu from input to output; returns its status.
int runMenuThrough(ChunkedInput& input, CapturedOutput& output);

// Runs the menu on input through the console buffers, in the chunk sizes given.
MenuRun runMenuOnConsole(std::string_view input, const std::vector<std::size_t>& chunkSizes);

#endif
