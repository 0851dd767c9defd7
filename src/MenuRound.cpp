/*
 * Maps each round outcome to its fixed name, and gives listeners a choiceTaken that does nothing,
 * so a listener must override only roundEnded.
 */
#include "MenuRound.h"

const char* roundOutcomeName(RoundOutcome outcome) {
  switch (outcome) {
    case RoundOutcome::kCreated:
      return "created";
    case RoundOutcome::kAnsweredEmpty:
      return "answeredEmpty";
    case RoundOutcome::kAnsweredFull:
      return "answeredFull";
    case RoundOutcome::kInserted:
      return "inserted";
    case RoundOutcome::kRefusedFull:
      return "refusedFull";
    case RoundOutcome::kElementNotANumber:
      return "elementNotANumber";
    case RoundOutcome::kRemoved:
      return "removed";
    case RoundOutcome::kNothingToRemove:
      return "nothingToRemove";
    case RoundOutcome::kPrintedInOrder:
      return "printedInOrder";
    case RoundOutcome::kPrintedArray:
      return "printedArray";
    case RoundOutcome::kChoiceNotANumber:
      return "choiceNotANumber";
    case RoundOutcome::kEndingChoice:
      return "endingChoice";
    case RoundOutcome::kInputEnded:
      return "inputEnded";
  }
  // Reached only by a value that is no enumerator, such as 13 cast to RoundOutcome; the caller
  // still gets a valid C string, not null.
  return "";
}

void RoundListener::choiceTaken(const MenuRound& round) { (void)round; }
