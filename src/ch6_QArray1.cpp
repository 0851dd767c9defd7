#include "ch6_QArray1.h"

#include "StreamText.h"

namespace {

std::int32_t nextSlot(std::int32_t index) { return (index + 1) % QSIZE; }

void writeSlot(std::ostream& out, TSoura element) {
  TSoura_writeValue(out, element);
  writeChar(out, '-');
}

}  // namespace

void OuraDimiourgia(TOura* queue) {
  queue->front = 0;
  queue->rear = 0;
}

int OuraKeni(TOura queue) { return queue.front == queue.rear ? 1 : 0; }

// The queue is full one slot early: were the last slot filled, rear would
// catch up with front and a full queue would look empty.
int GematiOura(TOura queue) { return queue.front == nextSlot(queue.rear) ? 1 : 0; }

int OuraProsthesi(TOura* queue, TSoura element) {
  if (GematiOura(*queue)) return 0;
  TSoura_setValue(&queue->array[queue->rear], element);
  queue->rear = nextSlot(queue->rear);
  return 1;
}

int OuraApomakrynsh(TOura* queue, TSoura* removed) {
  if (OuraKeni(*queue)) return 0;
  TSoura_setValue(removed, queue->array[queue->front]);
  queue->front = nextSlot(queue->front);
  return 1;
}

void inspectQbyOrder(std::ostream& out, TOura queue) {
  if (OuraKeni(queue)) return;
  std::int32_t index = queue.front;
  do {
    writeSlot(out, queue.array[index]);
    index = nextSlot(index);
  } while (index != queue.rear);
  writeChar(out, '\n');
}

void inspectQbyArray(std::ostream& out, TOura queue) {
  for (const TSoura slot : queue.array) writeSlot(out, slot);
  writeChar(out, '\n');
}
