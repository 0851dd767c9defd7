#include "class/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include "running/RunnerChannel.h"

namespace {

// The folder to remove on a signal, kept where a handler may read it.
char heldFolder[PATH_MAX];
volatile sig_atomic_t holding = 0;

// Async-signal-safe: rm, forked and run, removes the folder; then the
// signal ends the judge as it would have. _Fork, unlike fork, runs no
// fork handlers, which would wait for locks (malloc's) that the
// interrupted thread may hold.
void removeAndEnd(int signal) {
  if (holding) {
    const pid_t pid = _Fork();
    if (pid == 0) {
      char* const argv[] = {const_cast<char*>("rm"), const_cast<char*>("-rf"),
                            const_cast<char*>("--"), heldFolder, nullptr};
      execv("/bin/rm", argv);
      _exit(127);
    }
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void removeOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    // One ignored when the judge started (nohup's SIGHUP) stays ignored.
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

bool makeAndHoldBuildFolder(std::string& pattern, int* lock) {
  sigset_t ending;
  sigset_t before;
  sigemptyset(&ending);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  removeOnSignals();
  *lock = -1;
  // The folder is named for the handler before it is made: a signal taken
  // by another thread, whose mask this one does not set, finds it held
  // from the moment it exists (removing a name not made yet does nothing).
  bool made = false;
  if (pattern.size() < sizeof heldFolder && pattern.size() >= 6)
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
      static const char kLetters[] =
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
      unsigned char random[6];
      if (getentropy(random, sizeof random) != 0) break;
      for (std::size_t i = 0; i < sizeof random; ++i)
        pattern[pattern.size() - 6 + i] = kLetters[random[i] % (sizeof kLetters - 1)];
      holding = 0;
      std::atomic_signal_fence(std::memory_order_seq_cst);
      std::memcpy(heldFolder, pattern.c_str(), pattern.size() + 1);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      holding = 1;
      made = mkdir(pattern.c_str(), 0700) == 0;
      if (!made && errno != EEXIST) break;
    }
  if (made) {
    *lock = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (*lock >= 0) flock(*lock, LOCK_EX);
  } else {
    holding = 0;
  }
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return made;
}

void releaseBuildFolder(int lock) {
  holding = 0;
  if (lock >= 0) close(lock);
}

void sweepLeftBuildFolders(const std::string& parent, const std::string& prefix) {
  DIR* dir = opendir(parent.c_str());
  if (dir == nullptr) return;
  const time_t aMinuteAgo = time(nullptr) - 60;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != geteuid() || info.st_mtime > aMinuteAgo)
      continue;
    const int lock =
        openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) continue;
    if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
      const std::string folder = parent + "/" + entry->d_name;
      emptyFolder(folder.c_str());
      rmdir(folder.c_str());
    }
    close(lock);
  }
  closedir(dir);
}
