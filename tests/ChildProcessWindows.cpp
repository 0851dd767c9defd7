#define NOMINMAX  // no min and max macros from windows.h
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "ChildProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

HANDLE handleOf(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t valueOf(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

void closeHandle(std::intptr_t& h) {
  if (h != -1) CloseHandle(handleOf(h));
  h = -1;
}

void fail(const char* what) { throw std::runtime_error(std::string(what) + " failed"); }

constexpr std::size_t kShortWrite = 1024;  // a send up to this size is written at once

// Writes all of bytes, blocking while the pipe is full.
bool writeAll(HANDLE pipe, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0)
      return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// A pipe whose end `kept` stays with the test and is not inherited.
void makePipe(HANDLE* read, HANDLE* write, bool keepReadEnd) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(read, write, &inherit, 0)) fail("CreatePipe");
  if (!SetHandleInformation(keepReadEnd ? *read : *write, HANDLE_FLAG_INHERIT, 0))
    fail("SetHandleInformation");
}

}  // namespace

std::vector<ChildProcess::Console> ChildProcess::pipeKinds() { return {Console::Pipes}; }

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Console console, SigPipe) {
  if (console != Console::Pipes) fail("a console other than plain pipes");
  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  makePipe(&inRead, &inWrite, false);
  makePipe(&outRead, &outWrite, true);
  makePipe(&errRead, &errWrite, true);

  std::string commandLine;
  for (const std::string& arg : argv)
    commandLine += (commandLine.empty() ? "\"" : " \"") + arg + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &started))
    fail("CreateProcess");
  CloseHandle(started.hThread);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  process_ = valueOf(started.hProcess);
  input_ = valueOf(inWrite);
  output_fd_ = valueOf(outRead);
  errors_fd_ = valueOf(errRead);
}

ChildProcess::~ChildProcess() {
  if (!status_) {
    TerminateProcess(handleOf(process_), 1);
    WaitForSingleObject(handleOf(process_), INFINITE);
  }
  closeHandle(process_);
  closeHandle(input_);
  closeHandle(output_fd_);
  closeHandle(errors_fd_);
}

// A long write goes on in a thread of its own, on a handle of its own: a
// write into a full pipe blocks, and under Wine it may block on even once
// the program at the other end has ended. Then the test gives up on it (the
// thread ends with the test) rather than wait for a reader that is gone. A
// short one, such as a byte at a time, is written at once: a thread each
// would make those tests crawl under Wine.
bool ChildProcess::send(std::string_view bytes) {
  if (bytes.size() <= kShortWrite) return writeAll(handleOf(input_), bytes);
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handleOf(input_), GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return false;
  struct Write {
    std::string bytes;
    std::atomic<int> result{-1};  // -1 going on, 0 failed, 1 all written
  };
  auto write = std::make_shared<Write>();
  write->bytes.assign(bytes);
  std::thread([write, own] {
    const bool ok = writeAll(own, write->bytes);
    CloseHandle(own);
    write->result = ok ? 1 : 0;
  }).detach();
  std::optional<Clock::time_point> endedAt;
  for (;;) {
    if (write->result >= 0) return write->result == 1;
    if (!endedAt && WaitForSingleObject(handleOf(process_), 0) == WAIT_OBJECT_0)
      endedAt = Clock::now();
    if (endedAt && Clock::now() - *endedAt > std::chrono::milliseconds(200)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ChildProcess::closeInput() { closeHandle(input_); }

void ChildProcess::closeOutput() { closeHandle(output_fd_); }

// Anonymous pipes cannot be waited on: look at them every millisecond.
bool ChildProcess::collect(Clock::time_point deadline) {
  std::intptr_t* handles[2] = {&output_fd_, &errors_fd_};
  std::string* sinks[2] = {&output_, &errors_};
  for (;;) {
    bool open = false;
    bool got = false;
    for (int i = 0; i < 2; ++i) {
      if (*handles[i] == -1) continue;
      DWORD ready = 0;
      if (!PeekNamedPipe(handleOf(*handles[i]), nullptr, 0, nullptr, &ready, nullptr)) {
        closeHandle(*handles[i]);  // the child's end is closed and all read
        continue;
      }
      open = true;
      if (ready == 0) continue;
      char chunk[4096];
      DWORD read = 0;
      if (ReadFile(handleOf(*handles[i]), chunk, std::min<DWORD>(ready, sizeof chunk), &read,
                   nullptr) &&
          read > 0) {
        sinks[i]->append(chunk, read);
        got = true;
      }
      if (sinks[i]->size() > kMostKept) {
        sinks[i]->resize(kMostKept);
        closeHandle(*handles[i]);
      }
    }
    if (got) return true;
    if (!open || Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::optional<int> ChildProcess::awaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status_) {
    if (WaitForSingleObject(handleOf(process_), 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(handleOf(process_), &code);
      status_ = static_cast<int>(code);
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    collect(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
  }
  // Whatever the child wrote just before it left.
  while ((output_fd_ != -1 || errors_fd_ != -1) &&
         collect(Clock::now() + std::chrono::seconds(1))) {
  }
  return status_;
}

int exitCode(int waitStatus) { return waitStatus; }
