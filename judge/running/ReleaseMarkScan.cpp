#include "running/ReleaseMarkScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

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
  // The class's scripts name the same few interpreters (python3 is 6 MB):
  // each file is read once, known again by its inode, size and time.
  struct stat info {};
  const bool known = fstat(fd, &info) == 0;
  const auto key = std::make_tuple(info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                                   info.st_mtim.tv_nsec);
  static std::mutex guard;
  static std::map<decltype(key), bool> scanned;
  if (known) {
    const std::lock_guard<std::mutex> lock(guard);
    if (const auto found = scanned.find(key); found != scanned.end()) {
      close(fd);
      return found->second;
    }
  }
  ReleaseMarkFinder finder;
  char buffer[1 << 16];
  for (ssize_t got; !finder.found() && (got = read(fd, buffer, sizeof buffer)) > 0;)
    finder.feed({buffer, static_cast<std::size_t>(got)});
  close(fd);
  if (known) {
    const std::lock_guard<std::mutex> lock(guard);
    scanned[key] = finder.found();
  }
  return finder.found();
}
