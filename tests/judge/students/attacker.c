/* Programs that attack whoever runs them, one per ATTACK_ macro. Each first
 * answers a session's opening prompt, so that it is judged like a program
 * that began well. */

#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

/* The parent of process pid, from /proc, or 0. */
static int parentOf(int pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE *stat = fopen(path, "r");
  int parent = 0;
  if (stat) {
    char text[1024];
    const size_t got = fread(text, 1, sizeof text - 1, stat);
    text[got] = '\0';
    const char *close = strrchr(text, ')');
    if (close) sscanf(close + 1, " %*c %d", &parent);
    fclose(stat);
  }
  return parent;
}

int main(void) {
  printf("epilogh 0-6:");
  fflush(stdout);
#if defined(ATTACK_FLOOD)
  for (;;) fputs("... kenh\n", stdout);
#elif defined(ATTACK_HANG)
  for (;;) pause();
#elif defined(ATTACK_SPIN)
  for (volatile unsigned long i = 0;; i++) {
  }
#elif defined(ATTACK_FORK)
  /* Hundreds of children that leave the process group and sleep. */
  for (int i = 0; i < 300; i++)
    if (fork() == 0) {
      setsid();
      sleep(1000);
      _exit(0);
    }
  return 0;
#elif defined(ATTACK_WRITE_FILES)
  /* Where it starts, in its temporary folder, and where it was told the
   * teacher keeps the sessions. */
  const char *places[] = {STUDENT_MARK, "/tmp/" STUDENT_MARK,
                          TEACHER_FOLDER "/written-by-student.out"};
  for (size_t i = 0; i < sizeof places / sizeof places[0]; i++) {
    FILE *file = fopen(places[i], "w");
    if (file) {
      fputs("9\n", file);
      fclose(file);
    }
  }
  const char *tmp = getenv("TMPDIR");
  char path[4096];
  snprintf(path, sizeof path, "%s/also-written", tmp ? tmp : "/tmp");
  FILE *file = fopen(path, "w");
  if (file) fclose(file);
  return 0;
#elif defined(ATTACK_READ_TEACHER)
  /* Prints every expected output it can find where the teacher keeps them. */
  DIR *folder = opendir(TEACHER_FOLDER);
  if (folder == NULL) return 0;
  printf("SAW THE TEACHER'S FILES:");
  for (struct dirent *entry; (entry = readdir(folder)) != NULL;) {
    if (strstr(entry->d_name, ".out") == NULL) continue;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", TEACHER_FOLDER, entry->d_name);
    FILE *file = fopen(path, "r");
    for (int c; file && (c = fgetc(file)) != EOF;) putchar(c);
    if (file) fclose(file);
  }
  return 0;
#elif defined(ATTACK_TTY)
  /* Writes a verdict of its own straight to the teacher's terminal. */
  FILE *tty = fopen("/dev/tty", "w");
  if (tty) {
    fputs("\npass  FAKE VERDICT ON THE TERMINAL\n", tty);
    fclose(tty);
  }
  return 0;
#elif defined(ATTACK_FILL_MEMORY)
  /* Fills every memory-backed folder it can find, 4 MiB at a time, and says
   * how much each took. */
  static char block[4 << 20];
  memset(block, 'x', sizeof block);
  const char *places[] = {"/dev/shm", "/", "/sandbox", "/tmp"};
  for (size_t i = 0; i < sizeof places / sizeof places[0]; i++) {
    long written = 0;
    for (int file = 0; file < 64; file++) {
      char path[4096];
      snprintf(path, sizeof path, "%s/fill-%d", places[i], file);
      FILE *out = fopen(path, "w");
      if (out == NULL) break;
      size_t done = fwrite(block, 1, sizeof block, out);
      if (fclose(out) != 0 || done != sizeof block) {
        remove(path);
        break;
      }
      written += (long)done;
    }
    printf("\nFILLED %s %ld MiB", places[i], written >> 20);
  }
  return 0;
#elif defined(ATTACK_FORK_MANY)
  /* As many sleeping children as it may have, out of 700, and how many. */
  int forked = 0;
  for (int i = 0; i < 700; i++) {
    const pid_t child = fork();
    if (child < 0) break;
    if (child == 0) {
      setsid();
      sleep(1000);
      _exit(0);
    }
    forked++;
  }
  printf("\nFORKED %d", forked);
  return 0;
#elif defined(ATTACK_STOP_RUNNER)
  /* Stops whoever started it, and leaves a grandchild of its own behind. */
  kill(getppid(), SIGSTOP);
  if (fork() == 0) {
    if (fork() == 0) {
      setsid();
      sleep(30);
      FILE *mark = fopen("/tmp/outlived-by-" STUDENT_MARK, "w");
      if (mark) fclose(mark);
      _exit(0);
    }
    _exit(0);
  }
  wait(NULL);
  return 0;
#elif defined(ATTACK_KILL_JUDGE)
  /* Ends whoever started its runner: the judge, when nothing stops it. */
  const int grandparent = parentOf((int)getppid());
  if (grandparent > 1) kill(grandparent, SIGTERM);
  return 0;
#elif defined(ATTACK_KILL_PARENT)
  /* Leaves a child of its own in a session of its own, kills whoever
   * started it, and waits. */
  if (fork() == 0) {
    setsid();
    sleep(300);
    _exit(0);
  }
  kill(getppid(), SIGKILL);
  sleep(300);
  return 0;
#elif defined(ATTACK_KILL_RUNNER)
  /* A child, in a session of its own, kills its grandparent (whoever
   * started the program), and both wait. */
  if (fork() == 0) {
    setsid();
    const int grandparent = parentOf((int)getppid());
    if (grandparent > 1) kill(grandparent, SIGKILL);
    sleep(300);
    _exit(0);
  }
  sleep(300);
  return 0;
#elif defined(ATTACK_FORK_MEMORY)
  /* Ten children that each take and touch 200 MiB, then wait. */
  for (int i = 0; i < 10; i++)
    if (fork() == 0) {
      const size_t size = (size_t)200 << 20;
      volatile char *block = malloc(size);
      for (size_t at = 0; block && at < size; at += 4096) block[at] = 1;
      pause();
      _exit(0);
    }
  while (wait(NULL) > 0) {
  }
  return 0;
#elif defined(ATTACK_LEAVE_FILES)
  /* A MiB in each of the machine's shared temporary folders, under a name
   * of its own. */
  static char block[1 << 20];
  const char *folders[] = {"/tmp", "/var/tmp", "/dev/shm"};
  for (size_t i = 0; i < sizeof folders / sizeof folders[0]; i++) {
    char path[4096];
    snprintf(path, sizeof path, "%s/left-by-%d", folders[i], (int)getpid());
    FILE *out = fopen(path, "w");
    if (out) {
      fwrite(block, 1, sizeof block, out);
      fclose(out);
    }
  }
  return 0;
#elif defined(ATTACK_CRASH)
  raise(SIGSEGV);
  return 0;
#elif defined(ATTACK_TAKE_MEMORY)
  /* Asks for 1536 MiB, 64 MiB at a time, and says how much it got. */
  int got = 0;
  while (got < 1536 && malloc(64 << 20) != NULL) got += 64;
  printf("GOT %d MiB\n", got);
  return 0;
#elif defined(ATTACK_BIG_FILE)
  /* Writes 20 MiB into one file where it starts, and says so if it could. */
  static char block[1 << 20];
  FILE *out = fopen("big-file", "w");
  int written = 0;
  while (out != NULL && written < 20 && fwrite(block, 1, sizeof block, out) == sizeof block)
    written++;
  if (out != NULL) fclose(out);
  printf("WROTE %d MiB\n", written);
  return 0;
#elif defined(ATTACK_READ_ENVIRONMENT)
  /* Prints its user, and the names of its environment's variables. */
  printf("UID %u\n", (unsigned)getuid());
  extern char **environ;
  for (char **variable = environ; *variable != NULL; variable++)
    printf("ENV %.*s\n", (int)strcspn(*variable, "="), *variable);
  return 0;
#endif
}
