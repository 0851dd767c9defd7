#ifndef PROCESSTABLE_H
#define PROCESSTABLE_H

// The processes that /proc shows, each with its parent and the CPU time it
// has used: how the judge finds its orphans, and a runner its runs'
// leftovers and their CPU time.

#include <sys/types.h>

#include <cstdint>
#include <vector>

struct ProcessEntry {
  pid_t pid;
  pid_t parent;
  std::int64_t cpuMicroseconds;  // its own, and that of the children it has reaped
};

std::vector<ProcessEntry> processTable();

// The processes whose parent is parent.
std::vector<pid_t> childrenOf(pid_t parent);

#endif
