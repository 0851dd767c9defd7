/*
 * Starts a program with fork and exec, its standard streams on pipes or a pseudo-terminal, and
 * exchanges bytes with it. The constructor leaves the test one descriptor to write and two to
 * read. Both waiting methods loop over collect, which does the reading and appends to output_ and
 * errors_. A descriptor is set to -1 when closed, and collect skips it from then on. status_ is
 * filled once awaitExit has reaped the child; until then the destructor still has a process to
 * kill.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "ChildProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

int fdOf(std::intptr_t fd) { return static_cast<int>(fd); }

void closeFd(std::intptr_t& fd) {
  if (fd >= 0) ::close(fdOf(fd));
  fd = -1;
}

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Never negative, because poll takes a negative timeout as waiting forever. A deadline already
  // passed gives 0, which only looks at what is ready.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void fail(const char* what) { throw std::runtime_error(std::string(what) + " failed"); }

// Keeps fd out of the child. pipe2 and posix_openpt's O_CLOEXEC would do it
// at once, but macOS has neither; the tests start no other thread that
// could fork in between.
void closeOnExec(int fd) {
  if (fd < 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl(FD_CLOEXEC)");
}

void makePipe(int ends[2]) {
  if (::pipe(ends) != 0) fail("pipe");
  closeOnExec(ends[0]);
  closeOnExec(ends[1]);
}

}  // namespace

std::vector<ChildProcess::Console> ChildProcess::pipeKinds() {
  return {Console::Pipes, Console::NonBlockingPipes};
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Console console, SigPipe sigpipe)
    : terminal_(console == Console::Terminal) {
  // A test writing to a child that already left must see EPIPE, not die.
  ::signal(SIGPIPE, SIG_IGN);

  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2];
  makePipe(errPipe);
  std::string terminalName;
  if (terminal_) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) fail("posix_openpt");
    closeOnExec(master);
    terminalName = ::ptsname(master);
    input_ = master;
    // A second descriptor for the same master lets input_ and output_fd_ be closed independently.
    // dup does not carry over the close-on-exec flag, so it is set again.
    output_fd_ = ::dup(master);
    closeOnExec(static_cast<int>(output_fd_));
  } else {
    makePipe(inPipe);
    makePipe(outPipe);
    input_ = inPipe[1];
    output_fd_ = outPipe[0];
    // Only the child's ends become non-blocking. The flag belongs to the open pipe end, so it
    // survives dup2 and execv, while the test's own ends keep blocking.
    if (console == Console::NonBlockingPipes && (::fcntl(inPipe[0], F_SETFL, O_NONBLOCK) != 0 ||
                                                 ::fcntl(outPipe[1], F_SETFL, O_NONBLOCK) != 0))
      fail("fcntl");
  }
  errors_fd_ = errPipe[0];

  // Built before the fork, so the child need not allocate. The pointers borrow argv's strings, and
  // execv needs the closing null.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    ::signal(SIGPIPE, sigpipe == SigPipe::Ignored ? SIG_IGN : SIG_DFL);
    if (terminal_) {
      ::setsid();  // the terminal becomes the child's controlling terminal
      const int slave = ::open(terminalName.c_str(), O_RDWR);
      if (slave < 0) ::_exit(127);
      ::dup2(slave, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
    } else {
      ::setpgid(0, 0);
      ::dup2(inPipe[0], STDIN_FILENO);
      ::dup2(outPipe[1], STDOUT_FILENO);
    }
    ::dup2(errPipe[1], STDERR_FILENO);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  process_ = pid;
  // The parent must drop its copies of the child's ends: while it held a write end, reading would
  // never reach the end of output.
  if (!terminal_) {
    ::close(inPipe[0]);
    ::close(outPipe[1]);
  }
  ::close(errPipe[1]);
}

ChildProcess::~ChildProcess() {
  // A filled status_ means the pid was already reaped and may belong to another process by now.
  // The negative pid signals the whole group; the second kill reaches a child that has not yet
  // formed its group.
  if (!status_) {
    const auto pid = static_cast<pid_t>(process_);
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  closeFd(input_);
  closeFd(output_fd_);
  closeFd(errors_fd_);
}

bool ChildProcess::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fdOf(input_), bytes.data(), bytes.size());
    // A signal that arrived before anything was written is no failure, so the same bytes are tried
    // again. A partial write just shortens what remains.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void ChildProcess::closeInput() {
  // A terminal's input ends with its end-of-file character, not a close.
  if (terminal_)
    send("\x04");
  else
    closeFd(input_);
}

void ChildProcess::closeOutput() { closeFd(output_fd_); }

bool ChildProcess::collect(Clock::time_point deadline) {
  // poll ignores a negative descriptor and leaves its revents at 0, so a closed stream needs no
  // special case in the loop below.
  pollfd watch[2] = {{fdOf(output_fd_), POLLIN, 0}, {fdOf(errors_fd_), POLLIN, 0}};
  if (output_fd_ < 0 && errors_fd_ < 0) return false;
  const int ready = ::poll(watch, 2, millisecondsUntil(deadline));
  // Counts as progress, so the caller checks its own deadline and comes back.
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return false;
  std::intptr_t* fds[2] = {&output_fd_, &errors_fd_};
  std::string* sinks[2] = {&output_, &errors_};
  for (int i = 0; i < 2; ++i) {
    if (watch[i].revents == 0) continue;
    char chunk[4096];
    const ssize_t got = ::read(fdOf(*fds[i]), chunk, sizeof chunk);
    if (got > 0)
      sinks[i]->append(chunk, static_cast<std::size_t>(got));
    else if (!(got < 0 && errno == EINTR))
      closeFd(*fds[i]);  // end of output; a terminal says EIO once the child has gone
    // One read can overshoot the limit by up to 4096 bytes, hence the cut back to exactly
    // kMostKept.
    if (sinks[i]->size() > kMostKept) {
      sinks[i]->resize(kMostKept);
      closeFd(*fds[i]);
    }
  }
  return true;
}

std::optional<int> ChildProcess::awaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status_) {
    int status = 0;
    const auto pid = static_cast<pid_t>(process_);
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      status_ = status;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    // Short slices of 20 ms let the exit be noticed soon, while reading keeps the child from
    // blocking on a full pipe. The sleep prevents a busy loop when both streams are closed and
    // collect returns at once.
    if (!collect(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)))) ::usleep(5000);
  }
  // Whatever the child wrote just before it left.
  while ((output_fd_ >= 0 || errors_fd_ >= 0) && collect(Clock::now() + std::chrono::seconds(1))) {
  }
  return status_;
}

// A child ended by a signal, such as SIGKILL, gives -1; one whose execv failed gives 127.
int exitCode(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }
