#include "class/FolderTar.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "WholeFile.h"

namespace {

constexpr std::size_t kBlock = 512;

void octal(char* field, std::size_t size, unsigned long long value) {
  std::snprintf(field, size, "%0*llo", static_cast<int>(size - 1), value);
}

// One header block; a name past 100 bytes goes first in a long-name entry.
void appendHeader(std::string& tar, const std::string& name, char type, mode_t mode,
                  std::size_t size) {
  if (name.size() >= 100) {
    appendHeader(tar, "././@LongLink", 'L', 0644, name.size() + 1);
    tar += name;
    tar.append(kBlock - name.size() % kBlock, '\0');
  }
  char header[kBlock] = {};
  std::copy_n(name.data(), std::min<std::size_t>(name.size(), 99), header);
  octal(header + 100, 8, mode & 07777);
  octal(header + 108, 8, 0);
  octal(header + 116, 8, 0);
  octal(header + 124, 12, size);
  octal(header + 136, 12, 0);
  header[156] = type;
  std::memcpy(header + 257, "ustar  ", 8);  // GNU's, which has long names
  std::memset(header + 148, ' ', 8);
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  std::snprintf(header + 148, 8, "%06o", sum);
  tar.append(header, kBlock);
}

bool appendFolder(std::string& tar, const std::string& folder, const std::string& prefix) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = std::string(folder).append("/").append(name);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
      appendHeader(tar, prefix + name + "/", '5', 0755, 0);
      if (!appendFolder(tar, path, prefix + name + "/")) return false;
    } else if (S_ISREG(info.st_mode)) {
      const std::string text = readWholeFile(path);
      appendHeader(tar, prefix + name, '0', info.st_mode, text.size());
      tar += text;
      tar.append((kBlock - text.size() % kBlock) % kBlock, '\0');
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> tarOfFolder(const std::string& folder) {
  std::string tar;
  if (!appendFolder(tar, folder, "")) return std::nullopt;
  tar.append(2 * kBlock, '\0');
  return tar;
}
