#ifndef CONSOLESESSION_H
#define CONSOLESESSION_H

// What the program's entry point needs from the console it runs on: its
// standard input and output as streams, and the end of a session on them.
// The console adapter (console/) implements it; nothing else in the core
// knows that a console exists.

#include <iosfwd>

// The process's standard input and output, buffered so that output reaches
// its reader before the program waits for input. The same two streams at
// every call.
std::istream& consoleInput();
std::ostream& consoleOutput();

// Ends the session on the console after the menu returned menuStatus, and
// returns the program's exit status: 0, or 1 when the output could not be
// written or the input could not be read, which it then names in one line
// on standard error. A session ended by the end of input at a terminal
// gets a last line end there, so that the shell's prompt starts a line.
int endConsoleSession(int menuStatus);

#endif
