#ifndef RUNNERCHANNEL_H
#define RUNNERCHANNEL_H

// What the judge and a runner (ProgramRunner.h) say to each other over the
// runner's socket, and what both sides use: a request for a run, with the
// run's standard input and output passed along as descriptors, a one-byte
// message to kill the run under way, and the report of how it ended.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The runner's socket is descriptor 3 in the runner; a sandboxed runner's
// own binary arrives as descriptor 4, copied into the sandbox by bubblewrap.
constexpr int kRunnerSocket = 3;
constexpr int kRunnerBinary = 4;
// A sandbox whose user may not reach the program's folder gets the program
// from the judge on this descriptor.
constexpr int kRunnerProgram = 5;
// argv[3] of a sandboxed runner whose program comes on kRunnerProgram.
constexpr const char* kProgramByDescriptor = "sandboxed-by-descriptor";
// A runner in a cgroup of its own (RunCgroup.h) gets its counters on these.
constexpr int kRunnerCpuUsage = 6;
constexpr int kRunnerMemoryPeak = 7;
constexpr int kRunnerOomControl = 8;
constexpr int kRunnerEventControl = 9;

// What the judge asks of the runner: a run, with its standard input,
// output and error as the three descriptors that come with it. A message
// of one byte instead asks it to kill the run under way.
constexpr int kRunDescriptors = 3;

struct RunRequest {
  std::uint32_t cpuMilliseconds;  // of the run as a whole
  std::uint64_t memoryBytes;
  std::uint64_t fileBytes;
  std::uint64_t processes;
};

// How a run ended, as the runner reports it.
struct RunReport {
  std::int32_t ending;  // RunResult::Ending: Exited, Signaled, NotStarted or CpuLimit
  std::int32_t value;
  std::int64_t cpuMicroseconds;  // user and system time of all its processes
  std::int64_t maxResidentKib;   //   and the most memory they held
  std::int32_t memoryLimitHit;   // 1: killed for memory at the run's limit
};

// Sends a message with count descriptors (up to kRunDescriptors). False
// when the message did not go whole.
bool sendWithDescriptors(int socket, const void* bytes, std::size_t size, const int* fds,
                         int count);

// Receives one message; its descriptors (up to kRunDescriptors) go to fds.
// Returns its size, 0 when the other side has gone, -1 on an error.
ssize_t receiveWithDescriptors(int socket, void* bytes, std::size_t size, int* fds);

// Removes everything inside folder, and not folder itself.
void emptyFolder(const char* folder);

// The last part of a path.
std::string baseName(const std::string& path);

#endif
