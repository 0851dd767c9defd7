#include "running/RunUsers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kLockFolder = "/run/testqueue-judge";

// An abstract socket named for user, bound while this process lives: the
// kernel lets one process alone bind a name, and frees it when it ends.
int bindUserName(unsigned user) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = "testqueue-judge-run-user-" + std::to_string(user);
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::map<unsigned, std::uint64_t> processesByUser() {
  std::map<unsigned, std::uint64_t> users;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return users;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.compare(0, 4, "Uid:") == 0) {
        unsigned real = 0;
        if (std::istringstream(line.substr(4)) >> real) ++users[real];
        break;
      }
  }
  closedir(proc);
  return users;
}

RunUsers::RunUsers(unsigned base, int count) {
  if (base == 0) return;
  struct stat info;
  if ((mkdir(kLockFolder, 0700) != 0 && errno != EEXIST) || lstat(kLockFolder, &info) != 0 ||
      !S_ISDIR(info.st_mode) || info.st_uid != 0)
    throw std::runtime_error(std::string("cannot keep the runs' users in ") + kLockFolder);
  const std::map<unsigned, std::uint64_t> running = processesByUser();
  for (unsigned user = base; users_.size() < static_cast<std::size_t>(count); ++user) {
    if (user - base > 65536) throw std::runtime_error("no free user for the runs");
    if (running.count(user) == 0) hold(user);
  }
}

RunUsers::~RunUsers() {
  for (const int fd : locks_) close(fd);
}

bool RunUsers::hold(unsigned user) {
  const int name = bindUserName(user);
  if (name < 0) return false;  // another judge's, in this root or another
  const std::string lock = std::string(kLockFolder) + "/user-" + std::to_string(user) + ".lock";
  const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) close(fd);
    close(name);
    return false;
  }
  users_.push_back(user);
  locks_.push_back(fd);
  locks_.push_back(name);
  return true;
}
