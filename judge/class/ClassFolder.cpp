#include "class/ClassFolder.h"

#include <dirent.h>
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
  mode_t mode;  // as stat says, through a symbolic link
};

// What folder holds, but hidden entries and those stat cannot see, in name
// order; nothing when folder cannot be read.
std::optional<std::vector<Entry>> entries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<Entry> found;
  while (const dirent* entry = readdir(dir)) {
    struct stat info;
    if (entry->d_name[0] != '.' && fstatat(dirfd(dir), entry->d_name, &info, 0) == 0)
      found.push_back({entry->d_name, info.st_mode});
  }
  closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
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
  const auto found = entries(folder);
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

std::vector<Submission> readClassFolder(const std::string& folder) {
  const auto found = entries(folder);
  if (!found)
    throw std::runtime_error("cannot read the class folder " + folder + ": " +
                             std::strerror(errno));
  std::vector<Submission> students;
  for (const Entry& entry : *found)
    if (S_ISDIR(entry.mode))
      students.push_back(readSubmission(folder + "/" + entry.name, entry.name));
  return students;
}

std::vector<Submission> shardOf(const std::vector<Submission>& all, int index, int count) {
  const std::size_t size = all.size();
  const auto edge = [&](int part) { return size * static_cast<std::size_t>(part) / count; };
  return {all.begin() + static_cast<std::ptrdiff_t>(edge(index - 1)),
          all.begin() + static_cast<std::ptrdiff_t>(edge(index))};
}
