#ifndef ROUNDTELLERS_H
#define ROUNDTELLERS_H

// How the menu's loop tells of its rounds: Untold when no one listens,
// Told for a RoundListener. The loop is written once, over either; each
// call marks a point of a round (it begins, its choice is read, it answers,
// an element moves, it ends).

#include <cstddef>
#include <cstdint>
#include <istream>

#include "MenuRound.h"
#include "StreamCount.h"
#include "StreamText.h"
#include "TStoixeioyOuras.h"
#include "ch6_QArray1.h"

// The menu's word on each round when no one listens: each call is empty,
// and the compiler leaves nothing of it.
struct Untold {
  static void roundBegins(const TOura&) {}
  static int readChoice(std::istream& in, std::int32_t* choice) { return readDecimal(in, choice); }
  static void choiceTaken(std::int32_t) {}
  static int readElement(std::istream& in, TSoura* element) {
    return TSoura_readValue(in, element);
  }
  static void answered(bool) {}
  static void moved(TSoura) {}
  static void roundEnds(RoundOutcome, std::int32_t, const TOura&) {}
};

// The menu's word on each round for a listener, with the bytes the round
// read and wrote counted on the way.
class Told {
 public:
  Told(RoundListener& listener, const CountedInput& input, const CountedOutput& output)
      : listener_(listener), input_(input), output_(output) {}

  void roundBegins(const TOura& queue) {
    round_ = MenuRound{};
    round_.input.begin = input_.taken();
    round_.output.begin = output_.written();
    round_.before = queue;
  }
  int readChoice(std::istream& in, std::int32_t* choice) {
    return noteFailure(in, [&] { return readDecimal(in, choice); });
  }
  void choiceTaken(std::int32_t choice) {
    round_.choice = choice;
    round_.input.end = input_.taken();
    round_.output.end = output_.written();
    round_.after = round_.before;
    listener_.choiceTaken(round_);
  }
  int readElement(std::istream& in, TSoura* element) {
    return noteFailure(in, [&] { return TSoura_readValue(in, element); });
  }
  void answered(bool yes) { round_.answer = yes; }
  void moved(TSoura element) { round_.element = element; }
  void roundEnds(RoundOutcome outcome, std::int32_t choice, const TOura& queue) {
    round_.outcome = outcome;
    round_.choice = choice;
    round_.input.end = input_.taken();
    round_.output.end = output_.written();
    round_.after = queue;
    listener_.roundEnded(round_);
  }

 private:
  // A read that stores nothing leaves its text from the first character
  // after the white space to where it stopped. Past a sign only digits are
  // taken, so a failed read that took two characters or more held digits
  // out of range.
  template <typename Read>
  int noteFailure(std::istream& in, Read read) {
    skipWhiteSpace(in);
    const std::size_t from = input_.taken();
    const int result = read();
    if (result == 0) {
      round_.unread = {from, input_.taken()};
      round_.failure =
          input_.taken() - from >= 2 ? ReadFailure::kOutOfRange : ReadFailure::kNotANumber;
    }
    return result;
  }

  RoundListener& listener_;
  const CountedInput& input_;
  const CountedOutput& output_;
  MenuRound round_{};
};

#endif
