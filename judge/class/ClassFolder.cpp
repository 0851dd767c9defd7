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
#include "class/Intake.h"

namespace {

struct Entry {
  std::string name;
  mode_t mode;          // lstat's; a link inside its folder: its target's
  std::string problem;  // a link out of its folder, or to nothing
};

// What folder holds, in name order, but hidden entries (.name), which go
// to hidden when asked for. A student's folder also leaves out a zip's
// __MACOSX, and looks through a link that stays inside it; a class folder
// never does. Nothing when folder cannot be read.
std::optional<std::vector<Entry>> entries(const std::string& folder, bool ofAStudent,
                                          std::vector<std::string>* hidden = nullptr) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<Entry> found;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.' || (ofAStudent && name == "__MACOSX")) {
      if (hidden != nullptr && name[0] == '.') hidden->push_back(name);
      continue;
    }
    struct stat info;
    Entry listed{name,
                 fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 ? info.st_mode
                                                                                     : mode_t{0},
                 ""};
    if (ofAStudent && S_ISLNK(listed.mode)) {
      const InsideFile target = openInside(dirfd(dir), name, O_PATH);
      listed.problem = target.problem;
      if (target.fd >= 0 && fstat(target.fd, &info) == 0) listed.mode = info.st_mode;
    }
    found.push_back(std::move(listed));
  }
  closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  if (hidden != nullptr) std::sort(hidden->begin(), hidden->end());
  return found;
}

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

bool isMakefile(const std::string& name) {
  return name == "Makefile" || name == "makefile" || name == "GNUmakefile";
}

// What a student's files say of their program, by name and kind alone.
struct Found {
  std::vector<std::string> executables, compiled, scripts, strange;
  std::string makefile, cmakeLists, linkProblem;
  bool cxx = false;
};

Found sortOut(const std::vector<Entry>& files) {
  Found found;
  for (const Entry& entry : files) {
    if (!entry.problem.empty()) {
      if (found.linkProblem.empty()) found.linkProblem = entry.name + " " + entry.problem;
      continue;
    }
    if (S_ISDIR(entry.mode)) continue;
    if (!S_ISREG(entry.mode)) {
      found.strange.push_back(entry.name);
      continue;
    }
    const auto language = sourceLanguage(entry.name);
    if (entry.name == "CMakeLists.txt") found.cmakeLists = entry.name;
    if (isMakefile(entry.name)) found.makefile = entry.name;
    if (isCompiled(language)) {
      found.compiled.push_back(entry.name);
      found.cxx = found.cxx || language == SourceLanguage::kCxx;
    } else if ((entry.mode & S_IXUSR) != 0) {
      found.executables.push_back(entry.name);
    } else if (language) {
      found.scripts.push_back(entry.name);
    }
  }
  return found;
}

// The submission that what was found makes, or why it makes none.
Submission fromFound(Submission submission, const Found& found) {
  const auto asIs = [&](const std::string& name) {
    submission.program = name;
    return submission;
  };
  if (!found.linkProblem.empty()) {
    submission.problem = found.linkProblem;
  } else if (!found.strange.empty()) {
    submission.problem = "holds what is not a file: " + listed(found.strange) +
                         " (a FIFO, socket or device is never read)";
  } else if (!found.makefile.empty() || !found.cmakeLists.empty()) {
    submission.making = found.makefile.empty() ? Making::kCMake : Making::kMake;
    return asIs(found.makefile.empty() ? found.cmakeLists : found.makefile);
  } else if (found.executables.size() == 1) {
    return asIs(found.executables.front());
  } else if (found.executables.size() > 1) {
    submission.problem =
        "several executable files, so no one program: " + listed(found.executables);
  } else if (!found.compiled.empty()) {
    submission.making = Making::kSources;
    submission.cxx = found.cxx;
    return asIs(found.compiled.front());
  } else if (found.scripts.size() == 1) {
    return asIs(found.scripts.front());
  } else if (found.scripts.size() > 1) {
    submission.problem = "several scripts, so no one program: " + listed(found.scripts);
  } else {
    submission.problem =
        "no program: no executable file, no Makefile or CMakeLists.txt, and no source file "
        "(*.c, *.cpp, *.cc, *.py, *.sh)";
  }
  submission.program.clear();
  return submission;
}

}  // namespace

Submission namedProgram(const std::string& program) {
  Submission named{program, program, "", "", Making::kAsHandedIn, false};
  const auto language = sourceLanguage(program);
  if (isCompiled(language)) {
    named.making = Making::kSources;
    named.cxx = language == SourceLanguage::kCxx;
  }
  return named;
}

Submission readSubmission(const std::string& folder, const std::string& student) {
  Submission submission{student, "", "", folder, Making::kAsHandedIn, false};
  auto found = entries(folder, true);
  // A folder that holds one folder and nothing else, as a zip unpacks:
  // the program is in there.
  if (found && found->size() == 1 && S_ISDIR(found->front().mode) &&
      found->front().problem.empty()) {
    struct stat info;
    submission.folder = folder + "/" + found->front().name;
    if (lstat(submission.folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      found = entries(submission.folder, true);
  }
  if (!found) {
    submission.problem = "its folder cannot be read: " + std::string(std::strerror(errno));
    return submission;
  }
  return fromFound(std::move(submission), sortOut(*found));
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
  const auto listed = entries(folder, false, &found.hidden);
  if (!listed)
    throw std::runtime_error("cannot read the class folder " + folder + ": " +
                             std::strerror(errno));
  for (const Entry& entry : *listed)
    found.students.push_back(
        S_ISDIR(entry.mode)
            ? readSubmission(folder + "/" + entry.name, entry.name)
            : Submission{entry.name, "", notAFolder(entry.mode), "", Making::kAsHandedIn, false});
  return found;
}

std::vector<Submission> shardOf(const std::vector<Submission>& all, int index, int count) {
  const std::size_t size = all.size();
  const auto edge = [&](int part) { return size * static_cast<std::size_t>(part) / count; };
  return {all.begin() + static_cast<std::ptrdiff_t>(edge(index - 1)),
          all.begin() + static_cast<std::ptrdiff_t>(edge(index))};
}
