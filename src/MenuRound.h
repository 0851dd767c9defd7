#ifndef MENUROUND_H
#define MENUROUND_H

// What each round of the menu did, as the menu tells it to a listener: for
// a front end that shows or judges a session (a web page draws it, a judge
// explains it) and so need not read the input or the printouts again. The
// menu tells nothing when no one listens, and then costs nothing more.

#include <cstddef>
#include <cstdint>

#include "TStoixeioyOuras.h"
#include "ch6_QArray1.h"

// Every way a round can go: the one list of them.
enum class RoundOutcome : std::uint8_t {
  kCreated,            // choice 0
  kAnsweredEmpty,      // 1: answer says whether it is
  kAnsweredFull,       // 2: answer says whether it is
  kInserted,           // 3: element went into slot before.rear
  kRefusedFull,        // 3: the queue was full, element stayed out
  kElementNotANumber,  // 3: the text at unread was no element
  kRemoved,            // 4: element came from slot before.front
  kNothingToRemove,    // 4 on an empty queue
  kPrintedInOrder,     // 5
  kPrintedArray,       // 6
  kChoiceNotANumber,   // the text at unread was no number: answered as 1
  kEndingChoice,       // a choice outside 0 to 6: the session is over
  kInputEnded,         // the input ended before a choice: the session is over
};
constexpr int kRoundOutcomes = static_cast<int>(RoundOutcome::kInputEnded) + 1;

// The outcome's name, as front ends and their files spell it: "created",
// "answeredEmpty", ... "inputEnded".
const char* roundOutcomeName(RoundOutcome outcome);

// Why a read stored nothing.
enum class ReadFailure : std::uint8_t {
  kNone,
  kNotANumber,  // no number starts there
  kOutOfRange,  // digits outside -2147483648 to 2147483647
};

// Bytes of a stream, counted from its start: [begin, end).
struct ByteSpan {
  std::size_t begin;
  std::size_t end;
};

struct MenuRound {
  RoundOutcome outcome;
  std::int32_t choice;  // as carried out (1 after no number); the ending choice's number
  bool answer;          // an empty or full test's answer, also after no number
  TSoura element;       // the one inserted, refused or removed
  ByteSpan input;       // what the round read, from the white space before its choice
  ByteSpan unread;      // a failed read's text: its first character to where it stopped
  ReadFailure failure;  //   and why it failed
  ByteSpan output;      // what the round wrote, its prompt first
  TOura before;         // the queue as the round found it
  TOura after;          // and as it left it
};

// Told of each round as it runs.
class RoundListener {
 public:
  // The round's choice and the character after it are read (round.input
  // ends there), and the rest of the round runs next: for choice 3 that is
  // the element's read, which may wait. round holds what is known so far.
  virtual void choiceTaken(const MenuRound& round);

  // The round is over. The last round of a session ends it: its outcome is
  // kEndingChoice or kInputEnded, and its queue is as the round before left it.
  virtual void roundEnded(const MenuRound& round) = 0;

 protected:
  ~RoundListener() = default;
};

#endif
