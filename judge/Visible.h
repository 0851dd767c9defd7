#ifndef VISIBLE_H
#define VISIBLE_H

// Bytes as a reader can see them, on one line and inside quotes: printable
// ASCII as it is, \n \r \t \\ and \" escaped, and \xHH for the rest.

#include <cstdint>
#include <string>
#include <string_view>

std::string visible(std::string_view bytes);

// Text quoted for people a line each, "  | " and the line made visible, at
// most the first most lines.
std::string quotedLines(std::string_view text, std::size_t most = SIZE_MAX);

#endif
