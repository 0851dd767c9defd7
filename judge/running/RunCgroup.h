#ifndef RUNCGROUP_H
#define RUNCGROUP_H

// A cgroup for one runner and its runs, so that memory, processes and CPU
// time count for a run as a whole, however many processes it starts:
// version 1's memory, pids and cpuacct controllers, where the judge may
// make groups in them (as root, commonly). The runner joins its group
// before it starts, and gets descriptors of the group's counters
// (RunnerChannel.h), which it reads around each run. The group goes with
// the runner; whatever still runs in it then is killed first.

#include <cstdint>
#include <memory>
#include <string>

// Where the judge makes its groups: below its own group in each controller.
struct CgroupPlan {
  std::string memory;  // empty: no group can be made here
  std::string pids;
  std::string cpu;
  std::string why;  // why not, when none can be

  bool usable() const { return !memory.empty(); }
};

// Finds the controllers and tries one group in each. Groups that a judge
// which has ended left behind are removed.
CgroupPlan planCgroups();

class RunCgroup {
 public:
  const std::uint64_t memoryBytes;
  const std::uint64_t processes;

  // A new group of the plan's, held to memoryBytes and processes.
  // Throws std::runtime_error when it cannot be made.
  RunCgroup(const CgroupPlan& plan, std::uint64_t memoryBytes, std::uint64_t processes);
  ~RunCgroup();  // kills what runs in it, and removes it
  RunCgroup(const RunCgroup&) = delete;
  RunCgroup& operator=(const RunCgroup&) = delete;

  // Puts the calling process in the group: for a child between fork and
  // exec, so only write(2) on descriptors opened before.
  void join() const;

  // The counters the runner reads, open for it: CPU time in nanoseconds,
  // the most memory held since the last reset (writing 0 resets it), and
  // the OOM control file with the event control file, for the runner to
  // be told when its run reaches the memory limit.
  int cpuUsage() const { return cpuUsage_; }
  int memoryPeak() const { return memoryPeak_; }
  int oomControl() const { return oomControl_; }
  int eventControl() const { return eventControl_; }

  // Kills what runs in it; false when something stays.
  bool empty() const;

 private:
  void release();

  std::string folders_[3];  // memory, pids, cpuacct
  int procs_[3] = {-1, -1, -1};
  int cpuUsage_ = -1;
  int memoryPeak_ = -1;
  int oomControl_ = -1;
  int eventControl_ = -1;
};

// A group with those limits: one given back, else a new one. Making and
// removing groups costs the kernel more than a short run, and a class has
// a runner for each worker and program.
std::unique_ptr<RunCgroup> takeCgroup(const CgroupPlan& plan, std::uint64_t memoryBytes,
                                      std::uint64_t processes);
// Keeps group for the next runner, once nothing runs in it; the groups
// kept go when the judge ends.
void giveBackCgroup(std::unique_ptr<RunCgroup> group);

#endif
