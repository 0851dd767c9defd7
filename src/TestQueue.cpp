// TestQueue: an interactive test driver for the circular array queue, on
// the process's standard input and output. Command-line arguments are
// ignored.

#include "ConsoleSession.h"
#include "ReleaseMark.h"
#include "TestQueueMenu.h"

int main() {
  keepReleaseMark();
  return endConsoleSession(runTestMenu(consoleInput(), consoleOutput()));
}
