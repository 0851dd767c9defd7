#include "running/RunCgroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr const char* kControllers[3] = {"memory", "pids", "cpuacct"};
constexpr const char* kGroupPrefix = "testqueue-judge-";

// Where controller's version 1 hierarchy is mounted, with the root of the
// mount (not "/" in a container that sees part of it), or nothing.
bool mountOf(const std::string& controller, std::string* point, std::string* root) {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string skipped;
    std::string mountRoot;
    std::string mountPoint;
    fields >> skipped >> skipped >> skipped >> mountRoot >> mountPoint;
    // Optional fields, up to the separator.
    while (fields >> skipped && skipped != "-") {
    }
    std::string type;
    std::string options;
    fields >> type >> skipped >> options;
    if (type != "cgroup") continue;
    std::istringstream each(options);
    for (std::string option; std::getline(each, option, ',');)
      if (option == controller) {
        *point = mountPoint;
        *root = mountRoot;
        return true;
      }
  }
  return false;
}

// The judge's own group in controller's hierarchy, as /proc/self/cgroup says.
std::string ownGroup(const std::string& controller) {
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::istringstream each(line.substr(first + 1, second - first - 1));
    for (std::string name; std::getline(each, name, ',');)
      if (name == controller) return line.substr(second + 1);
  }
  return "";
}

bool writeText(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// The processes in a group, as its cgroup.procs lists them.
std::vector<pid_t> membersOf(const std::string& folder) {
  std::vector<pid_t> members;
  std::ifstream procs(folder + "/cgroup.procs");
  for (pid_t pid; procs >> pid;) members.push_back(pid);
  return members;
}

// Kills what runs in folder until nothing does; false when something stays.
bool emptied(const std::string& folder) {
  for (int tries = 0; tries < 200; ++tries) {
    const std::vector<pid_t> members = membersOf(folder);
    if (members.empty()) return true;
    for (const pid_t pid : members) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Kills what runs in folder and removes it; false when it stays.
bool removeGroup(const std::string& folder) {
  for (int tries = 0; tries < 200; ++tries) {
    if (rmdir(folder.c_str()) == 0 || errno == ENOENT) return true;
    // A group just emptied may stay busy a moment, while its last exit ends.
    if (errno != EBUSY || !emptied(folder)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Groups that judges which have ended left in parent, empty by now: the
// number after the prefix is the judge's process. A group with processes
// stays: it may be a judge's in another PID namespace.
void removeAbandoned(const std::string& parent) {
  DIR* folder = opendir(parent.c_str());
  if (folder == nullptr) return;
  std::vector<std::string> abandoned;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.rfind(kGroupPrefix, 0) != 0) continue;
    const pid_t judge = static_cast<pid_t>(std::atol(name.c_str() + std::strlen(kGroupPrefix)));
    if (judge > 0 && kill(judge, 0) != 0 && errno == ESRCH) abandoned.push_back(name);
  }
  closedir(folder);
  for (const std::string& name : abandoned) rmdir((parent + '/').append(name).c_str());
}

int openCounter(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return fd;
}

}  // namespace

CgroupPlan planCgroups() {
  CgroupPlan plan;
  std::string folders[3];
  for (int c = 0; c < 3; ++c) {
    std::string point;
    std::string root;
    if (!mountOf(kControllers[c], &point, &root)) {
      plan.why = std::string("no cgroup version 1 hierarchy has the ") + kControllers[c] +
                 " controller here";
      return plan;
    }
    std::string own = ownGroup(kControllers[c]);
    if (root != "/" && own.rfind(root, 0) == 0) own = own.substr(root.size());
    folders[c] = point + (own == "/" ? "" : own);
    removeAbandoned(folders[c]);
    const std::string probe = folders[c] + "/" + kGroupPrefix + std::to_string(getpid()) + "-probe";
    if (mkdir(probe.c_str(), 0755) != 0) {
      plan.why = "cannot make a cgroup in " + folders[c] + ": " + std::strerror(errno);
      return plan;
    }
    rmdir(probe.c_str());
  }
  plan.memory = folders[0];
  plan.pids = folders[1];
  plan.cpu = folders[2];
  return plan;
}

RunCgroup::RunCgroup(const CgroupPlan& plan, std::uint64_t memoryBytes, std::uint64_t processes)
    : memoryBytes(memoryBytes), processes(processes) {
  static std::atomic<unsigned> made{0};
  const std::string name = kGroupPrefix + std::to_string(getpid()) + "-" + std::to_string(made++);
  const std::string parents[3] = {plan.memory, plan.pids, plan.cpu};
  try {
    for (int c = 0; c < 3; ++c) {
      const std::string folder = parents[c] + "/" + name;
      if (mkdir(folder.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make the cgroup " + folder + ": " + std::strerror(errno));
      folders_[c] = folder;
      procs_[c] = openCounter(folder + "/cgroup.procs", O_WRONLY);
    }
    if (!writeText(folders_[0] + "/memory.limit_in_bytes", std::to_string(memoryBytes)) ||
        !writeText(folders_[1] + "/pids.max", std::to_string(processes)))
      throw std::runtime_error("cannot set the limits of the cgroup " + name);
    // Without swap limited too, a run could go on past its memory in swap.
    writeText(folders_[0] + "/memory.memsw.limit_in_bytes", std::to_string(memoryBytes));
    cpuUsage_ = openCounter(folders_[2] + "/cpuacct.usage", O_RDONLY);
    memoryPeak_ = openCounter(folders_[0] + "/memory.max_usage_in_bytes", O_RDWR);
    oomControl_ = openCounter(folders_[0] + "/memory.oom_control", O_RDONLY);
    eventControl_ = openCounter(folders_[0] + "/cgroup.event_control", O_WRONLY);
  } catch (...) {
    release();
    throw;
  }
}

RunCgroup::~RunCgroup() { release(); }

void RunCgroup::release() {
  for (int* fd :
       {&procs_[0], &procs_[1], &procs_[2], &cpuUsage_, &memoryPeak_, &oomControl_, &eventControl_})
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  for (std::string& folder : folders_)
    if (!folder.empty()) {
      removeGroup(folder);
      folder.clear();
    }
}

void RunCgroup::join() const {
  for (const int fd : procs_)
    if (write(fd, "0", 1) != 1) _exit(127);
}

// The pids group holds every process of the runner's, whatever it forked.
bool RunCgroup::empty() const { return emptied(folders_[1]); }

namespace {

std::mutex keptGuard;
std::vector<std::unique_ptr<RunCgroup>> kept;  // under keptGuard

}  // namespace

std::unique_ptr<RunCgroup> takeCgroup(const CgroupPlan& plan, std::uint64_t memoryBytes,
                                      std::uint64_t processes) {
  {
    const std::lock_guard<std::mutex> lock(keptGuard);
    for (auto group = kept.begin(); group != kept.end(); ++group)
      if ((*group)->memoryBytes == memoryBytes && (*group)->processes == processes) {
        std::unique_ptr<RunCgroup> taken = std::move(*group);
        kept.erase(group);
        return taken;
      }
  }
  return std::make_unique<RunCgroup>(plan, memoryBytes, processes);
}

void giveBackCgroup(std::unique_ptr<RunCgroup> group) {
  if (!group || !group->empty()) return;  // a group that cannot be emptied goes
  const std::lock_guard<std::mutex> lock(keptGuard);
  kept.push_back(std::move(group));
}
