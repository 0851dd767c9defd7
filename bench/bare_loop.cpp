// The yardstick for the judge's speed: runs a program on each session file
// as the judge does (fork, exec, feed the input while reading the output,
// wait), and judges nothing.
//
// usage: bare_loop PROGRAM SESSION.in...

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_loop PROGRAM SESSION.in...\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a program that stops reading ends its own run only
  std::size_t outputBytes = 0;
  char buffer[65536];
  for (int i = 2; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string input = text.str();
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execl(argv[1], argv[1], static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    int toProgram = input.empty() ? (close(in[1]), -1) : in[1];
    for (int fromProgram = out[0]; fromProgram >= 0;) {
      pollfd watched[2] = {{toProgram, POLLOUT, 0}, {fromProgram, POLLIN, 0}};
      poll(watched, 2, -1);
      if (toProgram >= 0 && watched[0].revents != 0) {
        const ssize_t n = write(toProgram, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 || written == input.size()) {
          close(toProgram);
          toProgram = -1;
        }
      }
      if (watched[1].revents != 0) {
        const ssize_t n = read(fromProgram, buffer, sizeof buffer);
        if (n <= 0) {
          close(fromProgram);
          fromProgram = -1;
        } else {
          outputBytes += static_cast<std::size_t>(n);
        }
      }
    }
    if (toProgram >= 0) close(toProgram);
    waitpid(pid, nullptr, 0);
  }
  std::printf("%d sessions, %zu output bytes\n", argc - 2, outputBytes);
  return 0;
}
