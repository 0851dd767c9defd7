#include "running/Orphans.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

#include "running/ProcessTable.h"

namespace {

// Forks go on side by side; looking for orphans waits for them, so that a
// child just forked is known before anyone looks, and so does writing a
// file that a child is to run.
std::shared_mutex forking;
std::mutex guard;
std::set<pid_t> known;  // under guard
bool adopting = false;  // under forking
std::atomic<std::uint64_t> forked{0};

}  // namespace

void adoptOrphans() {
  const std::unique_lock<std::shared_mutex> lock(forking);
  adopting = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

pid_t forkChild() {
  const std::shared_lock<std::shared_mutex> lock(forking);
  forked.fetch_add(1, std::memory_order_relaxed);
  const pid_t pid = fork();
  if (pid > 0) {
    const std::lock_guard<std::mutex> held(guard);
    known.insert(pid);
  }
  return pid;
}

std::uint64_t childrenForked() { return forked.load(); }

void withoutForks(const std::function<void()>& write) {
  const std::unique_lock<std::shared_mutex> lock(forking);
  write();
}

void forgetChild(pid_t pid) {
  const std::lock_guard<std::mutex> lock(guard);
  known.erase(pid);
}

void killOrphans() {
  const std::unique_lock<std::shared_mutex> lock(forking);
  if (!adopting) return;
  const std::lock_guard<std::mutex> held(guard);
  // Killing one may hand its own children to the judge: again, until none.
  for (;;) {
    std::vector<pid_t> orphans;
    for (const pid_t pid : childrenOf(getpid()))
      if (known.count(pid) == 0) orphans.push_back(pid);
    if (orphans.empty()) return;
    for (const pid_t pid : orphans) kill(pid, SIGKILL);
    for (const pid_t pid : orphans) waitpid(pid, nullptr, 0);
  }
}
