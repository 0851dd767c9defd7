// TestQueue: an interactive test driver for the circular array queue, on
// the process's standard input and output. Command-line arguments are
// ignored.

#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

#include "ConsolePlatform.h"
#include "ConsoleStreams.h"
#include "StreamText.h"
#include "TestQueueMenu.h"

int main() {
  ConsoleOutputBuffer standardOutput(kStandardOutput);
  ConsoleInputBuffer standardInput(kStandardInput, &standardOutput);
  std::istream in(&standardInput);
  std::ostream out(&standardOutput);

  int status = runTestMenu(in, out);
  // Ctrl-D leaves the cursor behind the last prompt: end that line, so the
  // shell's prompt starts on a line of its own. Pipes and files get the
  // session's bytes and nothing more.
  if (status == 0 && standardInput.ended() && consoleIsTerminal(kStandardOutput)) {
    writeChar(out, '\n');
    status = out.flush() ? 0 : 1;
  }
  // A transcript that was lost must not pass for a finished session.
  if (status != 0)
    std::fprintf(stderr, "TestQueue: cannot write standard output: %s\n",
                 std::strerror(standardOutput.error()));
  return status;
}
