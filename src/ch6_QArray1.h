#ifndef CH6_QARRAY1_H
#define CH6_QARRAY1_H

// A first-in, first-out queue of TSoura kept in a fixed circular array, and
// two printouts for inspecting it: the queue in order, and the raw array.

#include <cstdint>
#include <iosfwd>

#include "TStoixeioyOuras.h"

// Slots in a queue's array. One always stays free (see GematiOura), so a
// queue holds at most QSIZE - 1 elements.
constexpr int QSIZE = 5;

// A plain value: copying it copies every slot. The elements, oldest first,
// are the slots from front onward, wrapping at QSIZE, up to but not
// including rear. Slots outside that run keep whatever they last held.
struct TOura {
  std::int32_t front;   // slot of the element the next removal takes
  std::int32_t rear;    // slot the next insertion fills
  TSoura array[QSIZE];  // the slots, never cleared
};

// Empties the queue: front and rear go to 0, the slots keep their values.
void OuraDimiourgia(TOura* queue);

// 1 when the queue holds no element, else 0.
int OuraKeni(TOura queue);

// 1 when the queue holds QSIZE - 1 elements, else 0.
int GematiOura(TOura queue);

// Appends element at the rear. Returns 1, or 0 when the queue was full
// (nothing changes).
int OuraProsthesi(TOura* queue, TSoura element);

// Takes the oldest element into *removed. Returns 1, or 0 when the queue
// was empty (nothing changes, *removed untouched).
int OuraApomakrynsh(TOura* queue, TSoura* removed);

// Writes the elements oldest first, each followed by '-', then a line end;
// writes nothing at all for an empty queue.
void inspectQbyOrder(std::ostream& out, TOura queue);

// Writes all QSIZE slots in index order, each followed by '-', then a line
// end, whether or not they hold elements of the queue.
void inspectQbyArray(std::ostream& out, TOura queue);

#endif
