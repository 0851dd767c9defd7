#include "MemoryConsole.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>

#include "TestQueueMenu.h"

long CapturedOutput::writeSome(const char* bytes, std::size_t count) {
  if (capacity_ && text.size() >= *capacity_) {
    errno = failure_;
    return -1;
  }
  const std::size_t taken = capacity_ ? std::min(count, *capacity_ - text.size()) : count;
  text.append(bytes, taken);
  ++writes;
  return static_cast<long>(taken);
}

long ChunkedInput::readSome(char* into, std::size_t capacity) {
  if (output_ != nullptr) transcriptAtEachWait.push_back(output_->text);
  if (input_.empty() && failure_ != 0) {
    errno = failure_;
    return -1;
  }
  const std::size_t size = sizes_.empty() ? capacity : sizes_[nextSize_++ % sizes_.size()];
  const std::size_t taken = std::min({size, capacity, input_.size()});
  input_.copy(into, taken);
  input_.remove_prefix(taken);
  return static_cast<long>(taken);
}

MenuRun runMenuOnStrings(std::string_view input) {
  std::istringstream in{std::string(input)};
  std::ostringstream out;
  const int status = runTestMenu(in, out);
  return {status, out.str()};
}

int runMenuThrough(ChunkedInput& input, CapturedOutput& output) {
  std::istream in(&input);
  std::ostream out(&output);
  return runTestMenu(in, out);
}

MenuRun runMenuOnConsole(std::string_view input, const std::vector<std::size_t>& chunkSizes) {
  CapturedOutput output;
  ChunkedInput feed(input, chunkSizes, &output);
  const int status = runMenuThrough(feed, output);
  return {status, output.text};
}
