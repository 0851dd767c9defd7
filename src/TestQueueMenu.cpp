#include "TestQueueMenu.h"

#include <cstdint>
#include <ostream>
#include <string_view>

#include "StreamText.h"
#include "TStoixeioyOuras.h"
#include "ch6_QArray1.h"

namespace {

void writeLine(std::ostream& out, std::string_view text) {
  writeText(out, text);
  writeChar(out, '\n');
}

// Choice 3. A character that stops the element read stays in the input,
// where the next menu read meets it.
void insertFromInput(std::istream& in, std::ostream& out, TOura* queue, TSoura* element) {
  writeText(out, "Read input:");
  if (TSoura_readValue(in, element) != 1) {
    writeLine(out, "no input is read");
    return;
  }
  TSoura_writeValue(out, *element);
  writeText(
      out, OuraProsthesi(queue, *element) ? "... eishx9ei to" : "... oura gemath, den eishx9ei to");
  TSoura_writeValue(out, *element);
  writeChar(out, '\n');
}

}  // namespace

int runTestMenu(std::istream& in, std::ostream& out) {
  // The queue starts as if created, its slots all 0, so that choices made
  // before choice 0 see a defined queue.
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
        writeLine(out, "... klhsh DhmiourgiaOura");
        break;
      case 1:
        writeLine(out, OuraKeni(queue) ? "... kenh" : "....Mh kenh");
        break;
      case 2:
        writeLine(out, GematiOura(queue) ? "... gemath" : "... Mh gemath");
        break;
      case 3:
        insertFromInput(in, out, &queue, &toInsert);
        break;
      case 4:
        if (OuraApomakrynsh(&queue, &removed)) {
          TSoura_writeValue(out, removed);
          writeChar(out, '\n');
        } else {
          writeLine(out, "... oura kenh");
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
  }
  out.flush();
  return out ? 0 : 1;
}
