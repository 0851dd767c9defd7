#ifndef CHILDPROCESS_H
#define CHILDPROCESS_H

// A program run as a child process, talked to the way a script or a person
// at a terminal talks to it: its standard input and output on pipes or on a
// pseudo-terminal, its standard error on a pipe of its own. Every wait is
// bounded, so a program that hangs fails a test instead of stalling it.
//
// ChildProcessPosix.cpp and ChildProcessWindows.cpp implement it; Windows
// has plain pipes only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ChildProcess {
 public:
  // NonBlockingPipes: pipes left non-blocking, as some parents leave them.
  enum class Console { Pipes, NonBlockingPipes, Terminal };

  // The kinds of pipes this platform can give a child.
  static std::vector<Console> pipeKinds();

  // What a write to a pipe with no reader does to the child on POSIX: kill
  // it (the default), or fail with EPIPE, as it does when a parent leaves
  // SIGPIPE ignored. Windows has no SIGPIPE: there it always fails.
  enum class SigPipe { Default, Ignored };

  // Starts argv[0] (a path), on POSIX in a process group of its own.
  explicit ChildProcess(const std::vector<std::string>& argv, Console console = Console::Pipes,
                        SigPipe sigpipe = SigPipe::Default);
  ~ChildProcess();  // kills the group and reaps the child if still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Writes bytes to the child's input; false once the child stopped reading.
  bool send(std::string_view bytes);
  void closeInput();
  // Stops reading the child's output, as a reader that went away.
  void closeOutput();

  // Collects output until it ends with text; false when timeout passes first
  // or the output ends.
  bool awaitOutputEndingWith(std::string_view text, std::chrono::milliseconds timeout);

  // Collects output and errors until the child exits. Returns its wait
  // status, or nothing when timeout passes first (the group is killed).
  std::optional<int> awaitExit(std::chrono::milliseconds timeout);

  // Bytes kept of each of output and errors: past them a stream is no
  // longer read, so a program that loops fails its test by its timeout, in
  // bounded memory.
  static constexpr std::size_t kMostKept = std::size_t{16} << 20;

  // The child's pid on POSIX, its process handle on Windows.
  std::intptr_t process() const { return process_; }

  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

 private:
  // Reads what is ready on output and error, waiting until deadline at most.
  // False when neither can give more.
  bool collect(std::chrono::steady_clock::time_point deadline);

  // Descriptors on POSIX, HANDLEs on Windows; -1 once closed.
  std::intptr_t process_ = -1;  // the pid, or the process handle
  std::intptr_t input_ = -1;    // write end of the child's input (the terminal's master)
  std::intptr_t output_fd_ = -1;
  std::intptr_t errors_fd_ = -1;
  bool terminal_ = false;
  std::optional<int> status_;
  std::string output_;
  std::string errors_;
};

// The exit code of a wait status, or -1 when the child did not exit
// normally (on Windows the status is the exit code).
int exitCode(int waitStatus);

#endif
