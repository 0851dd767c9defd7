#ifndef RELEASEMARKSCAN_H
#define RELEASEMARKSCAN_H

// Looking for the release mark (ReleaseMark.h) in what a student hands in
// or runs: whatever holds it is the reference, or carries it.

#include <cstddef>
#include <string>
#include <string_view>

// Fed a file's bytes in pieces of any size, it finds a mark that spans two.
class ReleaseMarkFinder {
 public:
  void feed(std::string_view bytes);
  bool found() const { return found_; }

 private:
  std::string tail_;  // the last bytes fed, one short of a mark
  bool found_ = false;
};

bool holdsReleaseMark(std::string_view bytes);
// Read through, once for each file (known again by its inode, size and
// time); false when it cannot be opened.
bool fileHoldsReleaseMark(const std::string& path);

#endif
