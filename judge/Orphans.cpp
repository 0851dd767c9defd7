#include "Orphans.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

std::mutex guard;
std::set<pid_t> known;  // under guard
bool adopting = false;

// The children of this process that /proc shows, known or not.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    char state = 0;
    int parent = 0;
    if (close != std::string::npos &&
        std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == self)
      found.push_back(pid);
  }
  closedir(proc);
  return found;
}

}  // namespace

void adoptOrphans() {
  const std::lock_guard<std::mutex> lock(guard);
  adopting = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

pid_t forkChild() {
  const std::lock_guard<std::mutex> lock(guard);
  const pid_t pid = fork();
  if (pid > 0) known.insert(pid);
  return pid;
}

void forgetChild(pid_t pid) {
  const std::lock_guard<std::mutex> lock(guard);
  known.erase(pid);
}

void killOrphans() {
  const std::lock_guard<std::mutex> lock(guard);
  if (!adopting) return;
  // Killing one may hand its own children to the judge: again, until none.
  for (;;) {
    std::vector<pid_t> orphans;
    for (const pid_t pid : children())
      if (known.count(pid) == 0) orphans.push_back(pid);
    if (orphans.empty()) return;
    for (const pid_t pid : orphans) kill(pid, SIGKILL);
    for (const pid_t pid : orphans) waitpid(pid, nullptr, 0);
  }
}
