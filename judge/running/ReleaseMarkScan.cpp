#include "running/ReleaseMarkScan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "ReleaseMark.h"

void ReleaseMarkFinder::feed(std::string_view bytes) {
  if (found_ || bytes.empty()) return;
  std::string joined = tail_;
  joined.append(bytes.data(), bytes.size());
  found_ = memmem(joined.data(), joined.size(), kReleaseMark, kReleaseMarkSize) != nullptr;
  const std::size_t keep = std::min(joined.size(), kReleaseMarkSize - 1);
  tail_.assign(joined, joined.size() - keep, keep);
}

bool holdsReleaseMark(std::string_view bytes) {
  return memmem(bytes.data(), bytes.size(), kReleaseMark, kReleaseMarkSize) != nullptr;
}

bool fileHoldsReleaseMark(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  ReleaseMarkFinder finder;
  char buffer[1 << 16];
  for (ssize_t got; !finder.found() && (got = read(fd, buffer, sizeof buffer)) > 0;)
    finder.feed({buffer, static_cast<std::size_t>(got)});
  close(fd);
  return finder.found();
}
