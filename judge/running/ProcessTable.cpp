#include "running/ProcessTable.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

std::vector<ProcessEntry> processTable() {
  std::vector<ProcessEntry> processes;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return processes;
  const std::int64_t tick = 1000000 / sysconf(_SC_CLK_TCK);
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string text;
    std::getline(stat, text);
    // The name, in parentheses, may hold anything: the fields follow its end.
    const std::size_t close = text.rfind(')');
    int parent = 0;
    unsigned long user = 0;
    unsigned long system = 0;
    long childrenUser = 0;
    long childrenSystem = 0;
    if (close != std::string::npos &&
        std::sscanf(text.c_str() + close + 1,
                    " %*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu %ld %ld", &parent, &user,
                    &system, &childrenUser, &childrenSystem) == 5)
      processes.push_back(
          {pid, parent,
           (static_cast<std::int64_t>(user + system) + childrenUser + childrenSystem) * tick});
  }
  closedir(proc);
  return processes;
}

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const ProcessEntry& process : processTable())
    if (process.parent == parent) children.push_back(process.pid);
  return children;
}
