/* The yardstick for the benchmark: the same menu written the plain way,
 * with C's stdio (scanf "%d", printf, getchar), built with cc -O2 and the C
 * library linked dynamically. It ends at the end of input, as TestQueue
 * does; out-of-range numbers get whatever scanf makes of them. */
#include <stdio.h>

#define QSIZE 5

int main(void) {
  int front = 0, rear = 0, slots[QSIZE] = {0};
  int element = 0, removed = 0, choice = 0, index, got;
  do {
    printf("epilogh 0-6:");
    got = scanf("%d", &choice);
    if (got == EOF) break;
    if (got != 1) {
      printf("not integer input i=%d\n", choice);
      choice = 1;
    }
    getchar();
    switch (choice) {
      case 0:
        front = rear = 0;
        printf("... klhsh DhmiourgiaOura\n");
        break;
      case 1:
        printf(front == rear ? "... kenh\n" : "....Mh kenh\n");
        break;
      case 2:
        printf(front == (rear + 1) % QSIZE ? "... gemath\n" : "... Mh gemath\n");
        break;
      case 3:
        printf("Read input:");
        if (scanf("%d", &element) != 1) {
          printf("no input is read\n");
          break;
        }
        printf("%d", element);
        if (front == (rear + 1) % QSIZE) {
          printf("... oura gemath, den eishx9ei to");
        } else {
          slots[rear] = element;
          rear = (rear + 1) % QSIZE;
          printf("... eishx9ei to");
        }
        printf("%d\n", element);
        break;
      case 4:
        if (front == rear) {
          printf("... oura kenh\n");
        } else {
          removed = slots[front];
          front = (front + 1) % QSIZE;
          printf("%d\n", removed);
        }
        break;
      case 5:
        if (front != rear) {
          index = front;
          do {
            printf("%d-", slots[index]);
            index = (index + 1) % QSIZE;
          } while (index != rear);
          printf("\n");
        }
        break;
      case 6:
        for (index = 0; index < QSIZE; index++) printf("%d-", slots[index]);
        printf("\n");
        break;
    }
  } while (choice >= 0 && choice <= 6);
  return 0;
}
