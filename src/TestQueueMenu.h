#ifndef TESTQUEUEMENU_H
#define TESTQUEUEMENU_H

// The interactive test menu: one queue, and a loop that prompts for a
// choice from 0 to 6, applies it to the queue and reports the outcome.

#include <iosfwd>
#include <string_view>

#include "MenuRound.h"

// The menu's words, exactly as it writes them: for a front end that reads
// another program's answers beside them.
namespace menu_text {
inline constexpr std::string_view kPrompt = "epilogh 0-6:";
inline constexpr std::string_view kNotInteger = "not integer input i=";
inline constexpr std::string_view kCreated = "... klhsh DhmiourgiaOura\n";
inline constexpr std::string_view kEmpty = "... kenh\n";
inline constexpr std::string_view kNotEmpty = "....Mh kenh\n";
inline constexpr std::string_view kFull = "... gemath\n";
inline constexpr std::string_view kNotFull = "... Mh gemath\n";
inline constexpr std::string_view kReadInput = "Read input:";
inline constexpr std::string_view kNoInput = "no input is read\n";
inline constexpr std::string_view kInserted = "... eishx9ei to";
inline constexpr std::string_view kNotInserted = "... oura gemath, den eishx9ei to";
inline constexpr std::string_view kNothingToRemove = "... oura kenh\n";
}  // namespace menu_text

// Runs the menu, reading choices and elements from in and writing prompts
// and answers to out, until a choice outside 0 to 6 is read or the input
// ends. Tells listener, when there is one, what each round did. Returns
// the exit status: 0, or 1 when out could not be written.
int runTestMenu(std::istream& in, std::ostream& out, RoundListener* listener = nullptr);

#endif
