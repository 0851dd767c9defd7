// The console's reads and writes on POSIX, where a signal that the program
// catches interrupts a wait: the wait goes on, and no input is lost to it.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ConsolePlatform.h"

namespace {

std::atomic<int> signalsCaught{0};
void countSignal(int) { ++signalsCaught; }

// A handler without SA_RESTART, as a program that catches a signal may
// have: a read waiting on a pipe then fails with EINTR.
class Interrupted : public testing::Test {
 protected:
  void SetUp() override {
    struct sigaction action {};
    action.sa_handler = countSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous_), 0);
    ASSERT_EQ(pipe(pipe_), 0);
  }
  void TearDown() override {
    sigaction(SIGUSR1, &previous_, nullptr);
    close(pipe_[0]);
    close(pipe_[1]);
  }
  // Signals the calling thread every 10 ms for 200 ms, then writes bytes.
  std::thread interruptThenWrite(const char* bytes, std::size_t size) {
    const pthread_t reader = pthread_self();
    return std::thread([=] {
      for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pthread_kill(reader, SIGUSR1);
      }
      ASSERT_EQ(write(pipe_[1], bytes, size), static_cast<ssize_t>(size));
    });
  }

  int pipe_[2] = {-1, -1};
  struct sigaction previous_ {};
};

TEST_F(Interrupted, AReadWaitsOnAndGetsTheInput) {
  signalsCaught = 0;
  std::thread writer = interruptThenWrite("5\n", 2);
  char buffer[16];
  const long got = consoleRead(pipe_[0], buffer, sizeof buffer);
  writer.join();
  EXPECT_GT(signalsCaught.load(), 0);
  ASSERT_EQ(got, 2) << "the read ended at a signal";
  EXPECT_EQ(std::string(buffer, 2), "5\n");
}

}  // namespace
