#include "TestQueueMenu.h"

#include <cstdint>
#include <ostream>
#include <string_view>

#include "StreamText.h"
#include "TStoixeioyOuras.h"
#include "ch6_QArray1.h"

namespace {

using namespace std::string_view_literals;

// Choice 3. A character that stops the element read stays in the input,
// where the next menu read meets it.
void insertFromInput(std::istream& in, std::ostream& out, TOura* queue, TSoura* element) {
  writeText(out, "Read input:");
  if (TSoura_readValue(in, element) != 1) {
    writeText(out, "no input is read\n");
    return;
  }
  TSoura_writeValue(out, *element);
  writeText(out, OuraProsthesi(queue, *element) ? "... eishx9ei to"sv
                                                : "... oura gemath, den eishx9ei to"sv);
  TSoura_writeValue(out, *element);
  writeChar(out, '\n');
}

}  // namespace

int runTestMenu(std::istream& in, std::ostream& out, ChoiceObserver observer, void* context) {
  // The queue starts as if created, its slots all 0, so that choices made
  // before choice 0 see a defined queue. The element read for an insert
  // and the one a removal receives live for the whole run beside it, as the
  // driver's own; only the iteration that sets one ever reads it.
  TOura queue = {};
  TSoura toInsert = 0;
  TSoura removed = 0;
  std::int32_t choice = 0;  // what a failed very first read reports

  for (bool goOn = true; goOn;) {
    writeText(out, "epilogh 0-6:");
    const int got = readDecimal(in, &choice);
    if (got < 0) break;  // end of input: the session is over
    if (got == 0) {
      // A failed read leaves choice as it was: the message shows it.
      writeText(out, "not integer input i=");
      writeDecimal(out, choice);
      writeChar(out, '\n');
      choice = 1;
    }
    discardChar(in);  // one character, normally the line end

    switch (choice) {
      case 0:
        OuraDimiourgia(&queue);
        writeText(out, "... klhsh DhmiourgiaOura\n");
        break;
      case 1:
        writeText(out, OuraKeni(queue) ? "... kenh\n"sv : "....Mh kenh\n"sv);
        break;
      case 2:
        writeText(out, GematiOura(queue) ? "... gemath\n"sv : "... Mh gemath\n"sv);
        break;
      case 3:
        insertFromInput(in, out, &queue, &toInsert);
        break;
      case 4:
        if (OuraApomakrynsh(&queue, &removed)) {
          TSoura_writeValue(out, removed);
          writeChar(out, '\n');
        } else {
          writeText(out, "... oura kenh\n");
        }
        break;
      case 5:
        inspectQbyOrder(out, queue);
        break;
      case 6:
        inspectQbyArray(out, queue);
        break;
      default:
        goOn = false;
    }
    if (goOn && observer != nullptr) observer(context, choice, &queue);
  }
  out.flush();
  return out ? 0 : 1;
}
