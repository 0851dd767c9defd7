#include "class/Intake.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Quoting.h"
#include "class/Build.h"
#include "running/ReleaseMarkScan.h"

InsideFile::~InsideFile() {
  if (fd >= 0) close(fd);
}

namespace {

std::string linkProblem(int error) {
  switch (error) {
    case EXDEV:
      return "is a symbolic link to outside the student's folder, which the judge does not follow";
    case ENOENT:
      return "is a symbolic link to nothing";
    case ELOOP:
      return "is a symbolic link the judge does not follow (a loop, or one it cannot check)";
    default:
      return std::string("cannot be opened: ") + std::strerror(error);
  }
}

}  // namespace

InsideFile openInside(int folder, const std::string& path, int flags) {
  // O_NONBLOCK: a FIFO opens at once (and is refused), never waits for a writer.
  open_how how{};
  // O_PATH takes no other flags.
  const int extra = (flags & O_PATH) != 0 ? O_CLOEXEC : O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  how.flags = static_cast<std::uint64_t>(flags | extra);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int fd = static_cast<int>(syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how));
  if (fd < 0 && errno == ENOSYS)  // before Linux 5.6: no link at all
    fd = openat(folder, path.c_str(), flags | extra | O_NOFOLLOW);
  if (fd >= 0) return {fd, ""};
  return {-1, linkProblem(errno)};
}

namespace {

// What a compiler or an interpreter reads, which the source limit caps.
bool isSource(const std::string& name) { return sourceLanguage(name) || isHeader(name); }

std::string mib(std::uint64_t bytes) {
  return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                : std::to_string(bytes) + " bytes";
}

// One copying: the limits, what has been copied so far, and what was found.
class Copying {
 public:
  Copying(int root, const IntakeLimits& limits, bool leaveOutPrograms)
      : root_(root), limits_(limits), leaveOutPrograms_(leaveOutPrograms) {}

  // Copies the folder at path (beneath root, "" for root) into into.
  bool folder(const std::string& path, int into, int depth);
  // Copies the file opened as from, named path, as name in into.
  bool file(int from, const std::string& path, int into, const std::string& name);
  TakenIn taken;

 private:
  bool fail(const std::string& path, const std::string& why) {
    taken.problem = path + " " + why;
    return false;
  }
  bool entry(const std::string& path, int into, const std::string& name, int depth);

  int root_;
  IntakeLimits limits_;
  bool leaveOutPrograms_;
  std::uint64_t bytes_ = 0;
  int entries_ = 0;
};

bool Copying::folder(const std::string& path, int into, int depth) {
  if (depth > kIntakeDepth) return fail(path, "lies deeper than the judge looks");
  InsideFile opened =
      path.empty() ? InsideFile{dup(root_), ""} : openInside(root_, path, O_RDONLY | O_DIRECTORY);
  if (opened.fd < 0) return fail(path, opened.problem);
  DIR* dir = fdopendir(opened.fd);
  if (dir == nullptr) return fail(path, "cannot be read");
  opened.fd = -1;  // the DIR has it
  std::vector<std::string> names;
  while (const dirent* each = readdir(dir)) {
    const std::string name = each->d_name;
    if (name[0] != '.' && name != "__MACOSX") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    if (!entry(path.empty() ? name : std::string(path).append("/").append(name), into, name, depth))
      return false;
  return true;
}

bool Copying::entry(const std::string& path, int into, const std::string& name, int depth) {
  if (++entries_ > kIntakeEntries)
    return fail(
        path, "is one file too many: a submission holds at most " + std::to_string(kIntakeEntries));
  struct stat info;
  if (fstatat(root_, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return fail(path, "cannot be looked at");
  if (S_ISDIR(info.st_mode)) {
    if (mkdirat(into, name.c_str(), 0755) != 0) return fail(path, "cannot be copied");
    const int sub = openat(into, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool copied = sub >= 0 && folder(path, sub, depth + 1);
    if (sub >= 0) close(sub);
    return copied;
  }
  const InsideFile from = openInside(root_, path, O_RDONLY);
  if (from.fd < 0) return fail(path, from.problem);
  if (fstat(from.fd, &info) != 0 || S_ISDIR(info.st_mode))
    return fail(path, "is a link to a folder, which the judge does not copy");
  if (!S_ISREG(info.st_mode))
    return fail(path, "is not a file (a FIFO, socket or device is never read)");
  return file(from.fd, path, into, name);
}

bool Copying::file(int from, const std::string& path, int into, const std::string& name) {
  struct stat info;
  if (fstat(from, &info) != 0) return fail(path, "cannot be looked at");
  const bool source = isSource(name);
  const std::uint64_t cap = source ? limits_.sourceBytes : limits_.totalBytes;
  char buffer[1 << 16];
  ssize_t got = read(from, buffer, sizeof buffer);
  if (leaveOutPrograms_ && got >= 4 && std::memcmp(buffer, "\177ELF", 4) == 0) return true;
  const mode_t mode = (info.st_mode & S_IXUSR) != 0 ? 0755 : 0644;
  const int to =
      openat(into, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (to < 0) return fail(path, "cannot be copied");
  ReleaseMarkFinder mark;
  std::uint64_t size = 0;
  bool copied = true;
  for (; got > 0 && copied; got = read(from, buffer, sizeof buffer)) {
    size += static_cast<std::uint64_t>(got);
    bytes_ += static_cast<std::uint64_t>(got);
    if (size > cap)
      copied = fail(path, "is larger than " + mib(cap) +
                              (source ? ", the most a source may be (--source-mib)"
                                      : ", the most a submission may hold (--submission-mib)"));
    else if (bytes_ > limits_.totalBytes)
      copied = fail(path, "takes the submission past " + mib(limits_.totalBytes) +
                              ", the most it may hold (--submission-mib)");
    else if (write(to, buffer, static_cast<std::size_t>(got)) != got)
      copied = fail(path, "cannot be copied");
    mark.feed({buffer, static_cast<std::size_t>(got)});
  }
  if (got < 0 && copied) copied = fail(path, "cannot be read");
  close(to);
  if (mark.found() && taken.reference.empty()) taken.reference = path;
  return copied;
}

}  // namespace

TakenIn takeIn(const std::string& folder, const std::string& copy, const IntakeLimits& limits,
               bool leaveOutPrograms) {
  TakenIn taken;
  const int root = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root < 0) {
    taken.problem = "its folder cannot be opened: " + std::string(std::strerror(errno));
    return taken;
  }
  const int into = mkdir(copy.c_str(), 0755) == 0
                       ? open(copy.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                       : -1;
  Copying copying(root, limits, leaveOutPrograms);
  if (into < 0)
    copying.taken.problem = "cannot be copied to " + copy;
  else
    copying.folder("", into, 0);
  if (into >= 0) close(into);
  close(root);
  return copying.taken;
}

TakenIn takeInFile(const std::string& file, const std::string& copy, const IntakeLimits& limits) {
  const std::size_t slash = copy.rfind('/');
  const int into = open(copy.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int from = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  Copying copying(AT_FDCWD, limits, false);
  struct stat info;
  if (into < 0 || from < 0 || fstat(from, &info) != 0)
    copying.taken.problem = file + " cannot be read: " + std::strerror(errno);
  else if (!S_ISREG(info.st_mode))
    copying.taken.problem = file + " is not a file";
  else
    copying.file(from, file, into, copy.substr(slash + 1));
  if (from >= 0) close(from);
  if (into >= 0) close(into);
  return copying.taken;
}
