#include "class/ClassFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "Quoting.h"
#include "class/Build.h"

namespace {

struct Entry {
  std::string name;
  mode_t mode;  // as stat says
};

// What folder holds, in name order, but hidden entries (.name), which go
// to hidden when asked for. An entry's mode is stat's with flags (0 when
// stat cannot see it). Nothing when folder cannot be read.
std::optional<std::vector<Entry>> entries(const std::string& folder, int flags,
                                          std::vector<std::string>* hidden = nullptr) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<Entry> found;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.') {
      if (hidden != nullptr) hidden->push_back(name);
      continue;
    }
    struct stat info;
    found.push_back(
        {name, fstatat(dirfd(dir), entry->d_name, &info, flags) == 0 ? info.st_mode : mode_t{0}});
  }
  closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  if (hidden != nullptr) std::sort(hidden->begin(), hidden->end());
  return found;
}

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + visible(name);
  return text;
}

}  // namespace

Submission readSubmission(const std::string& folder, const std::string& student) {
  Submission submission{student, "", ""};
  const auto found = entries(folder, 0);
  if (!found) {
    submission.problem = "its folder cannot be read: " + std::string(std::strerror(errno));
    return submission;
  }
  std::vector<std::string> executables;
  std::vector<std::string> sources;
  for (const Entry& entry : *found) {
    if (!S_ISREG(entry.mode)) continue;
    if ((entry.mode & S_IXUSR) != 0)
      executables.push_back(entry.name);
    else if (sourceLanguage(entry.name))
      sources.push_back(entry.name);
  }
  if (executables.size() == 1) {
    submission.program = folder + "/" + executables.front();
  } else if (executables.size() > 1) {
    submission.problem = "several executable files, so no one program: " + listed(executables);
  } else if (sources.size() == 1) {
    submission.program = folder + "/" + sources.front();
  } else if (sources.size() > 1) {
    submission.problem = "several source files, so no one program: " + listed(sources);
  } else {
    submission.problem =
        "no program: no executable file, and no source file (*.c, *.cpp, *.cc, *.py, *.sh)";
  }
  return submission;
}

namespace {

// Why an entry of the class folder that is no folder holds no program: a
// link is never followed, whether to a folder or nowhere.
std::string notAFolder(mode_t mode) {
  const char* what = S_ISLNK(mode)    ? "a symbolic link, which the judge does not follow"
                     : S_ISREG(mode)  ? "a file"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                      : "not a file the judge knows";
  return std::string("it is ") + what + ", not a folder of the student's work";
}

}  // namespace

ClassEntries readClassFolder(const std::string& folder) {
  ClassEntries found;
  const auto listed = entries(folder, AT_SYMLINK_NOFOLLOW, &found.hidden);
  if (!listed)
    throw std::runtime_error("cannot read the class folder " + folder + ": " +
                             std::strerror(errno));
  for (const Entry& entry : *listed)
    found.students.push_back(S_ISDIR(entry.mode)
                                 ? readSubmission(folder + "/" + entry.name, entry.name)
                                 : Submission{entry.name, "", notAFolder(entry.mode)});
  return found;
}

std::vector<Submission> shardOf(const std::vector<Submission>& all, int index, int count) {
  const std::size_t size = all.size();
  const auto edge = [&](int part) { return size * static_cast<std::size_t>(part) / count; };
  return {all.begin() + static_cast<std::ptrdiff_t>(edge(index - 1)),
          all.begin() + static_cast<std::ptrdiff_t>(edge(index))};
}
