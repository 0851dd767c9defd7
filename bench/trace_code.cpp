// Runs a program one instruction at a time under ptrace and writes each
// distinct code address it executes, in hexadecimal, in the order each was
// first executed. The program keeps this process's standard streams.
//
// Counting is exact and independent of the machine's load, so it shows what
// start-up touches: which functions run, and on how many pages of code.
//
// usage: trace_code OUT PROGRAM [ARGUMENT...]    (Linux, x86-64 or AArch64)

#include <elf.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <unordered_set>

namespace {

bool programCounter(pid_t pid, unsigned long& pc) {
#if defined(__x86_64__)
  user_regs_struct regs{};
#elif defined(__aarch64__)
  user_pt_regs regs{};
#else
#error "trace_code reads the program counter of x86-64 and AArch64 only"
#endif
  iovec vector{&regs, sizeof regs};
  if (ptrace(PTRACE_GETREGSET, pid, reinterpret_cast<void*>(NT_PRSTATUS), &vector) != 0) {
    return false;
  }
#if defined(__x86_64__)
  pc = regs.rip;
#else
  pc = regs.pc;
#endif
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  // The child stops at its first instruction, after exec.
  int status = 0;
  std::unordered_set<unsigned long> seen;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    unsigned long pc = 0;
    if (!programCounter(pid, pc)) break;
    if (seen.insert(pc).second) std::fprintf(out, "%lx\n", pc);
    if (ptrace(PTRACE_SINGLESTEP, pid, nullptr, nullptr) != 0) break;
  }
  if (std::fclose(out) != 0 || !WIFEXITED(status)) {
    std::fprintf(stderr, "trace_code: %s did not run to its end\n", argv[2]);
    return 1;
  }
  return WEXITSTATUS(status);
}
