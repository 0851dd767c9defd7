// Times two programs against each other, each as a whole process with
// standard input from a file and standard output to /dev/null. For every
// input in turn A runs, then B (a pair), ROUNDS times over all the inputs.
// Prints the median wall time of A and of B over all their runs, and the
// median of the per-pair ratios A/B, which holds on a noisy machine where a
// ratio of two medians would drift.
//
// usage: paired_wall_time ROUNDS PROGRAM_A PROGRAM_B INPUT...

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Wall seconds from start to reaped exit; a run that fails ends the timing.
double timeOneRun(const char* program, const char* input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program), nullptr};

  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program);
    std::exit(2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed on %s\n", program, input);
    std::exit(2);
  }
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s ROUNDS PROGRAM_A PROGRAM_B INPUT...\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const char* const a = argv[2];
  const char* const b = argv[3];
  std::vector<double> timesA, timesB, ratios;
  for (int i = 4; i < argc; ++i) {  // a first, uncounted pair warms the caches
    timeOneRun(a, argv[i]);
    timeOneRun(b, argv[i]);
  }
  for (int round = 0; round < rounds; ++round) {
    for (int i = 4; i < argc; ++i) {
      timesA.push_back(timeOneRun(a, argv[i]));
      timesB.push_back(timeOneRun(b, argv[i]));
      ratios.push_back(timesA.back() / timesB.back());
    }
  }
  std::printf("%.6f %.6f %.4f\n", median(timesA), median(timesB), median(ratios));
  return 0;
}
