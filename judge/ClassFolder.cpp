#include "ClassFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Build.h"
#include "Visible.h"

namespace {

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + visible(name);
  return text;
}

}  // namespace

Submission readSubmission(const std::string& folder, const std::string& student) {
  Submission submission{student, "", ""};
  std::vector<std::string> executables;
  std::vector<std::string> sources;
  for (const std::string& name : entries(folder)) {
    std::string path = folder;
    path.append("/").append(name);
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if ((info.st_mode & S_IXUSR) != 0)
      executables.push_back(name);
    else if (sourceLanguage(name))
      sources.push_back(name);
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
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr)
    throw std::runtime_error("cannot read the class folder " + folder + ": " +
                             std::strerror(errno));
  closedir(dir);
  std::vector<Submission> students;
  for (const std::string& name : entries(folder)) {
    std::string path = folder;
    path.append("/").append(name);
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      students.push_back(readSubmission(path, name));
  }
  return students;
}

std::vector<Submission> shardOf(const std::vector<Submission>& all, int index, int count) {
  const std::size_t size = all.size();
  // Multiplying before dividing spreads the remainder: 10 students in 3 parts have edges 0, 3, 6
  // and 10. Neighbouring parts share an edge, so nobody is lost or taken twice. index must lie
  // between 1 and count.
  const auto edge = [&](int part) { return size * static_cast<std::size_t>(part) / count; };
  return {all.begin() + static_cast<std::ptrdiff_t>(edge(index - 1)),
          all.begin() + static_cast<std::ptrdiff_t>(edge(index))};
}
