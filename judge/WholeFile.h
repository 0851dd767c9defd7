#ifndef WHOLEFILE_H
#define WHOLEFILE_H

// Files read and written whole, as the judge's sessions, sources and
// reports are. A file is written beside itself and then renamed into
// place, so that a full disk, a signal or a crash leaves the old one
// whole. A failure throws std::runtime_error naming the file.

#include <string>
#include <string_view>

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, std::string_view text);

#endif
