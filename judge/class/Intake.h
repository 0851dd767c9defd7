#ifndef INTAKE_H
#define INTAKE_H

// What a student hands in, taken in: every file of their folder copied
// into one of the judge's before any of it is read or built, so that what
// is judged cannot change under the judge and nothing outside the folder
// is ever read. A link counts only when it stays inside the folder; a
// FIFO or a device is never opened to wait on; sizes are capped as the
// files stream; and whatever holds the release mark is the reference
// handed in.

#include <cstdint>
#include <string>

// A file of a student's folder, opened beneath it (openat2's
// RESOLVE_BENEATH, or never through a link where the kernel lacks it):
// fd, or why not.
struct InsideFile {
  InsideFile() = default;
  InsideFile(int descriptor, std::string why) : fd(descriptor), problem(std::move(why)) {}
  InsideFile(InsideFile&& other) noexcept : fd(other.fd), problem(std::move(other.problem)) {
    other.fd = -1;
  }
  InsideFile(const InsideFile&) = delete;
  InsideFile& operator=(const InsideFile&) = delete;
  InsideFile& operator=(InsideFile&&) = delete;
  ~InsideFile();
  int fd = -1;
  std::string problem;  // e.g. "is a symbolic link to outside the student's folder"
};
InsideFile openInside(int folder, const std::string& path, int flags);

// How much a submission may hold: a source (a file the compiler or an
// interpreter reads), and all its files together.
struct IntakeLimits {
  std::uint64_t sourceBytes = std::uint64_t{1} << 20;
  std::uint64_t totalBytes = std::uint64_t{16} << 20;
};
// At most this many files and folders, this deep.
constexpr int kIntakeEntries = 4096;
constexpr int kIntakeDepth = 16;

struct TakenIn {
  std::string problem;    // why it could not be taken in whole, naming the file
  std::string reference;  // a file that holds the release mark, if any
};

// Copies what folder holds (hidden entries and a zip's __MACOSX left out)
// into copy, a new folder. leaveOutPrograms: built programs and objects
// (ELF files) stay behind, for a build that makes its own.
TakenIn takeIn(const std::string& folder, const std::string& copy, const IntakeLimits& limits,
               bool leaveOutPrograms);

// Copies the one file a teacher names, under the same limits.
TakenIn takeInFile(const std::string& file, const std::string& copy, const IntakeLimits& limits);

#endif
