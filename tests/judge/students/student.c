/* A student's queue program, written from the exercise's text alone: a
 * circular array of 5 slots, the menu over scanf, getchar and printf. With
 * no macro defined it is faithful; each FAULT_ macro plants one fault that
 * students typically make, and each OK_ macro a harmless difference: one
 * that reads everything first, one that is slow, and two whose slots start
 * as the exercise leaves them open (at 7, or uninitialised). */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define QSIZE 5

typedef int TSoura;

typedef struct {
  int front;
  int rear;
  TSoura array[QSIZE];
} TOura;

static FILE *in;

/* A program that flushes its answers only when it ends loses them all if
 * it is killed first. */
#if defined(FAULT_BUFFERED_CRASH_ON_REMOVE) || defined(FAULT_ASSERT_ON_EMPTY_REMOVE)
#define FLUSH() ((void)0)
#else
#define FLUSH() fflush(stdout)
#endif

#if defined(FAULT_WRONG_MODULO)
#define ADVANCE(i) (((i) + 1) % (QSIZE - 1))
#elif defined(FAULT_ADVANCE_NO_MODULO)
#define ADVANCE(i) ((i) + 1)
#else
#define ADVANCE(i) (((i) + 1) % QSIZE)
#endif

static void TSoura_setValue(TSoura *target, TSoura value) { *target = value; }
static int TSoura_readValue(FILE *stream, TSoura *target) { return fscanf(stream, "%d", target); }
static int TSoura_writeValue(FILE *stream, TSoura value) { return fprintf(stream, "%d", value); }

static void OuraDimiourgia(TOura *q) {
  q->front = 0;
  q->rear = 0;
#ifdef FAULT_CREATE_CLEARS
  memset(q->array, 0, sizeof q->array);
#endif
}

static int OuraKeni(TOura q) { return q.front == q.rear; }

static int GematiOura(TOura q) {
#if defined(FAULT_FULL_NO_MODULO)
  return q.front == q.rear + 1;
#elif defined(FAULT_FULL_AT_THREE)
  return q.front == (q.rear + 2) % QSIZE; /* one slot too many kept free */
#elif defined(FAULT_FULL_COUNTS_ONE_MORE)
  /* Counts the elements, but one too many. */
  return (q.rear - q.front + QSIZE) % QSIZE + 1 >= QSIZE - 1;
#else
  return q.front == ADVANCE(q.rear);
#endif
}

static int OuraProsthesi(TOura *q, TSoura x) {
  if (GematiOura(*q)) return 0;
#ifdef FAULT_ADVANCE_BEFORE_STORE
  q->rear = ADVANCE(q->rear);
  TSoura_setValue(&q->array[q->rear], x);
#else
  TSoura_setValue(&q->array[q->rear], x);
  q->rear = ADVANCE(q->rear);
#endif
  return 1;
}

static int OuraApomakrynsh(TOura *q, TSoura *x) {
#ifdef FAULT_ASSERT_ON_EMPTY_REMOVE
  /* As assert() does, in any build. */
  if (OuraKeni(*q)) {
    fprintf(stderr, "queue.c: OuraApomakrynsh: Assertion `!OuraKeni(*q)' failed.\n");
    abort();
  }
#endif
#ifdef FAULT_REMOVE_EMPTY_MOVES_FRONT
  if (OuraKeni(*q)) {
    q->front = ADVANCE(q->front); /* refuses, but moves on all the same */
    return 0;
  }
#elif !defined(FAULT_REMOVE_NO_EMPTY_CHECK)
  if (OuraKeni(*q)) return 0;
#endif
#ifdef FAULT_BUFFERED_CRASH_ON_REMOVE
  abort(); /* with its answers still in stdout's buffer */
#endif
#ifdef FAULT_CRASH_ON_REMOVE
  fprintf(stderr, "remove: giving up on slot %d\n", q->front);
  abort();
#endif
  TSoura_setValue(x, q->array[q->front]);
#ifdef FAULT_REMOVE_CLEARS
  q->array[q->front] = 0;
#endif
#if defined(FAULT_FRONT_WRAPS_TO_ONE)
  q->front = q->front == QSIZE - 1 ? 1 : ADVANCE(q->front);
#elif defined(FAULT_FRONT_SKIPS_SLOT_ZERO)
  q->front = q->front % (QSIZE - 1) + 1; /* 4 goes on to 1, as 0 does */
#else
  q->front = ADVANCE(q->front);
#endif
#ifdef FAULT_EMPTIED_BACK_TO_ZERO
  if (OuraKeni(*q)) q->front = q->rear = 0;
#endif
  return 1;
}

static void inspectQbyOrder(TOura q) {
  int i = q.front;
#ifdef FAULT_ORDER_EMPTY_LINE_END
  if (OuraKeni(q)) {
    putchar('\n');
    return;
  }
#else
  if (OuraKeni(q)) {
#ifdef FAULT_HANG_ON_EMPTY_ORDER
    for (;;) {
    }
#endif
    return;
  }
#endif
#ifdef FAULT_ORDER_REVERSED
  i = q.rear;
  do {
    i = (i + QSIZE - 1) % QSIZE;
    TSoura_writeValue(stdout, q.array[i]);
    putchar('-');
  } while (i != q.front);
  putchar('\n');
  return;
#endif
  do {
    TSoura_writeValue(stdout, q.array[i]);
#ifdef FAULT_ORDER_DASH_BETWEEN
    if (ADVANCE(i) != q.rear) putchar('-');
#else
    putchar('-');
#endif
    i = ADVANCE(i);
  } while (i != q.rear);
#ifndef FAULT_ORDER_NO_LINE_END
  putchar('\n');
#endif
}

static void inspectQbyArray(TOura q) {
  for (int i = 0; i < QSIZE; i++) {
#ifdef FAULT_ARRAY_REVERSED
    TSoura_writeValue(stdout, q.array[QSIZE - 1 - i]);
#else
    TSoura_writeValue(stdout, q.array[i]);
#endif
    putchar('-');
  }
#ifndef FAULT_ARRAY_NO_LINE_END
  putchar('\n');
#endif
}

static int menu(void) {
#if defined(OK_SLOTS_START_AT_7)
  TOura queue = {0, 0, {7, 7, 7, 7, 7}};
#elif defined(OK_UNINITIALISED)
  TOura queue; /* its slots hold whatever the stack held (built at -O0) */
#else
  TOura queue = {0, 0, {0}};
#endif
  TSoura toInsert = 0;
  TSoura removed = 0;
  int choice = 1;
#ifdef OK_READS_ALL_FIRST
  /* Reads the whole session before it answers anything. */
  static char session[1 << 24];
  size_t length = fread(session, 1, sizeof session, stdin);
  in = fmemopen(session, length > 0 ? length : 1, "r");
  if (length == 0) return 0;
#else
  in = stdin;
#endif
#if defined(OK_SLOW)
  usleep(300 * 1000);
#elif defined(FAULT_SLOW_SIXTEEN_BIT)
  usleep(200 * 1000);
#endif
#ifdef FAULT_CRASH_AT_ONCE
  abort();
#endif
#ifdef FAULT_LOOP_FOREVER
  for (;;) {
  }
#endif
  do {
#ifdef FAULT_BLANK_AFTER_PROMPT
    printf("epilogh 0-6: ");
#else
    printf("epilogh 0-6:");
#endif
    FLUSH();
    if (fscanf(in, "%d", &choice) != 1) {
#ifdef FAULT_NON_NUMBER_SHOWS_NEW_CHOICE
      choice = 1;
      printf("not integer input i=%d\n", choice);
#else
      printf("not integer input i=%d\n", choice);
      choice = 1;
#endif
    }
#if defined(FAULT_DISCARD_LINE)
    for (int c = fgetc(in); c != '\n' && c != EOF; c = fgetc(in)) {
    }
#elif !defined(FAULT_NO_DISCARD)
    fgetc(in);
#endif
#ifdef FAULT_DEBUG_TO_STDERR
    fprintf(stderr, "debug: choice %d\n", choice);
#endif
    switch (choice) {
      case 0:
        OuraDimiourgia(&queue);
#ifdef FAULT_CREATE_TYPO
        printf("... klhsh DimiourgiaOura\n");
#else
        printf("... klhsh DhmiourgiaOura\n");
#endif
        break;
      case 1:
#ifdef FAULT_MESSAGE_DOT
        printf(OuraKeni(queue) ? "... kenh\n" : "... Mh kenh\n");
#else
        printf(OuraKeni(queue) ? "... kenh\n" : "....Mh kenh\n");
#endif
        break;
      case 2:
#ifdef FAULT_FULL_TEST_AT_THREE
        /* Its own count for the menu, one short; inserts check rightly. */
        printf((queue.rear - queue.front + QSIZE) % QSIZE >= QSIZE - 2 ? "... gemath\n"
                                                                       : "... Mh gemath\n");
#else
        printf(GematiOura(queue) ? "... gemath\n" : "... Mh gemath\n");
#endif
        break;
      case 3:
        printf("Read input:");
        FLUSH();
        if (TSoura_readValue(in, &toInsert) != 1) {
          printf("no input is read\n");
          break;
        }
#ifdef FAULT_SLOW_SIXTEEN_BIT
        toInsert = (short)toInsert; /* keeps elements in 16 bits */
#endif
        TSoura_writeValue(stdout, toInsert);
#ifdef FAULT_MESSAGE_WORD
        printf(OuraProsthesi(&queue, toInsert) ? "... eishx9ei to"
                                               : "... oura gemath den eishx9ei to");
#else
        printf(OuraProsthesi(&queue, toInsert) ? "... eishx9ei to"
                                               : "... oura gemath, den eishx9ei to");
#endif
        TSoura_writeValue(stdout, toInsert);
        putchar('\n');
        break;
      case 4:
        if (OuraApomakrynsh(&queue, &removed)) {
          TSoura_writeValue(stdout, removed);
          putchar('\n');
        } else {
          printf("... oura kenh\n");
        }
        break;
      case 5:
        inspectQbyOrder(queue);
        break;
      case 6:
        inspectQbyArray(queue);
        break;
    }
  } while (choice >= 0 && choice <= 6);
#ifdef FAULT_EXIT_STATUS
  return 1;
#else
  return 0;
#endif
}

#ifdef OK_UNINITIALISED
/* Leaves the stack where the menu's frame will be full of other numbers,
 * as any call before the menu would. */
static void scribble(void) {
  volatile int junk[256];
  for (int i = 0; i < 256; ++i) junk[i] = 40000 + i;
}
#endif

int main(void) {
#ifdef OK_UNINITIALISED
  scribble();
#endif
  return menu();
}
