// TestQueue: an interactive test driver for the circular array queue.
// Command-line arguments are ignored.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

#include "ConsoleStreams.h"
#include "TestQueueMenu.h"

int main() {
  ConsoleOutputBuffer standardOutput(STDOUT_FILENO);
  ConsoleInputBuffer standardInput(STDIN_FILENO, &standardOutput);
  std::istream in(&standardInput);
  std::ostream out(&standardOutput);

  const int status = runTestMenu(in, out);
  // A transcript that was lost must not pass for a finished session.
  if (status != 0)
    std::fprintf(stderr, "TestQueue: cannot write standard output: %s\n",
                 std::strerror(standardOutput.error()));
  return status;
}
