#include "TestQueueMenu.h"

#include <cstdint>
#include <istream>
#include <ostream>

#include "RoundTellers.h"
#include "StreamCount.h"
#include "StreamText.h"
#include "TStoixeioyOuras.h"
#include "ch6_QArray1.h"

namespace {

using namespace menu_text;

// Choice 3. A character that stops the element read stays in the input,
// where the next menu read meets it.
template <typename Teller>
RoundOutcome insertFromInput(std::istream& in, std::ostream& out, TOura* queue, TSoura* element,
                             Teller& tell) {
  writeText(out, kReadInput);
  if (tell.readElement(in, element) != 1) {
    writeText(out, kNoInput);
    return RoundOutcome::kElementNotANumber;
  }
  tell.moved(*element);
  TSoura_writeValue(out, *element);
  const bool inserted = OuraProsthesi(queue, *element) != 0;
  writeText(out, inserted ? kInserted : kNotInserted);
  TSoura_writeValue(out, *element);
  writeChar(out, '\n');
  return inserted ? RoundOutcome::kInserted : RoundOutcome::kRefusedFull;
}

template <typename Teller>
int runRounds(std::istream& in, std::ostream& out, Teller& tell) {
  // The queue starts as if created, its slots all 0, so that choices made
  // before choice 0 see a defined queue. The element read for an insert
  // and the one a removal receives live for the whole run beside it, as the
  // driver's own; only the iteration that sets one ever reads it.
  TOura queue = {};
  TSoura toInsert = 0;
  TSoura removed = 0;
  std::int32_t choice = 0;  // what a failed very first read reports

  for (bool goOn = true; goOn;) {
    tell.roundBegins(queue);
    writeText(out, kPrompt);
    const int got = tell.readChoice(in, &choice);
    if (got < 0) {  // end of input: the session is over
      tell.roundEnds(RoundOutcome::kInputEnded, 0, queue);
      break;
    }
    if (got == 0) {
      // A failed read leaves choice as it was: the message shows it.
      writeText(out, kNotInteger);
      writeDecimal(out, choice);
      writeChar(out, '\n');
      choice = 1;
    }
    discardChar(in);  // one character, normally the line end
    tell.choiceTaken(choice);

    RoundOutcome outcome = RoundOutcome::kEndingChoice;
    switch (choice) {
      case 0:
        OuraDimiourgia(&queue);
        writeText(out, kCreated);
        outcome = RoundOutcome::kCreated;
        break;
      case 1: {
        const bool empty = OuraKeni(queue) != 0;
        writeText(out, empty ? kEmpty : kNotEmpty);
        tell.answered(empty);
        outcome = RoundOutcome::kAnsweredEmpty;
        break;
      }
      case 2: {
        const bool full = GematiOura(queue) != 0;
        writeText(out, full ? kFull : kNotFull);
        tell.answered(full);
        outcome = RoundOutcome::kAnsweredFull;
        break;
      }
      case 3:
        outcome = insertFromInput(in, out, &queue, &toInsert, tell);
        break;
      case 4:
        if (OuraApomakrynsh(&queue, &removed)) {
          TSoura_writeValue(out, removed);
          writeChar(out, '\n');
          tell.moved(removed);
          outcome = RoundOutcome::kRemoved;
        } else {
          writeText(out, kNothingToRemove);
          outcome = RoundOutcome::kNothingToRemove;
        }
        break;
      case 5:
        inspectQbyOrder(out, queue);
        outcome = RoundOutcome::kPrintedInOrder;
        break;
      case 6:
        inspectQbyArray(out, queue);
        outcome = RoundOutcome::kPrintedArray;
        break;
      default:
        goOn = false;
    }
    if (got == 0) outcome = RoundOutcome::kChoiceNotANumber;
    tell.roundEnds(outcome, choice, queue);
  }
  out.flush();
  return out ? 0 : 1;
}

}  // namespace

int runTestMenu(std::istream& in, std::ostream& out, RoundListener* listener) {
  if (listener == nullptr) {
    Untold untold;
    return runRounds(in, out, untold);
  }
  // The rounds run on streams that count what passes through to in and out.
  CountedInput countedInput(in.rdbuf());
  CountedOutput countedOutput(out.rdbuf());
  std::istream toldIn(&countedInput);
  std::ostream toldOut(&countedOutput);
  Told told(*listener, countedInput, countedOutput);
  if (runRounds(toldIn, toldOut, told) != 0) out.setstate(std::ios::badbit);
  out.flush();
  return out ? 0 : 1;
}
