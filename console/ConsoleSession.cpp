// The console's side of a session: the standard streams over the console
// buffers, and what is said and returned when a session ends.

#include "ConsoleSession.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>

#include "ConsolePlatform.h"
#include "ConsoleStreams.h"
#include "StreamText.h"

namespace {

struct StandardStreams {
  ConsoleOutputBuffer outputBuffer{kStandardOutput};
  ConsoleInputBuffer inputBuffer{kStandardInput, &outputBuffer};
  std::istream in{&inputBuffer};
  std::ostream out{&outputBuffer};
};

// Made on first use and never destroyed: the process ends with them, and
// nothing needs to run at exit.
StandardStreams& standardStreams() {
  alignas(StandardStreams) static unsigned char storage[sizeof(StandardStreams)];
  static StandardStreams* const streams = new (storage) StandardStreams;
  return *streams;
}

}  // namespace

std::istream& consoleInput() { return standardStreams().in; }

std::ostream& consoleOutput() { return standardStreams().out; }

int endConsoleSession(int menuStatus) {
  StandardStreams& streams = standardStreams();
  int status = menuStatus;
  // Ctrl-D leaves the cursor behind the last prompt: end that line, so the
  // shell's prompt starts on a line of its own. Pipes and files get the
  // session's bytes and nothing more.
  if (status == 0 && streams.inputBuffer.ended() && streams.inputBuffer.error() == 0 &&
      consoleIsTerminal(kStandardOutput)) {
    writeChar(streams.out, '\n');
    status = streams.out.flush() ? 0 : 1;
  }
  // A transcript that was lost, or input that could not be read, must not
  // pass for a finished session.
  if (status != 0) {
    std::fprintf(stderr, "TestQueue: cannot write standard output: %s\n",
                 std::strerror(streams.outputBuffer.error()));
  } else if (streams.inputBuffer.error() != 0) {
    std::fprintf(stderr, "TestQueue: cannot read standard input: %s\n",
                 std::strerror(streams.inputBuffer.error()));
    status = 1;
  }
  return status;
}
