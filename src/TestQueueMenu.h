#ifndef TESTQUEUEMENU_H
#define TESTQUEUEMENU_H

// The interactive test menu: one queue, and a loop that prompts for a
// choice from 0 to 6, applies it to the queue and reports the outcome.

#include <cstdint>
#include <iosfwd>

#include "ch6_QArray1.h"

// Told after each choice from 0 to 6 has been carried out, with the queue as
// it then stands: for a front end that shows the queue (a web page draws
// it) rather than reading the printouts. context is the caller's own.
typedef void (*ChoiceObserver)(void* context, std::int32_t choice, const TOura* queue);

// Runs the menu, reading choices and elements from in and writing prompts
// and answers to out, until a choice outside 0 to 6 is read or the input
// ends. Returns the exit status: 0, or 1 when out could not be written.
int runTestMenu(std::istream& in, std::ostream& out, ChoiceObserver observer = nullptr,
                void* context = nullptr);

#endif
