#ifndef VISIBLE_H
#define VISIBLE_H

// Bytes as a reader can see them, on one line and inside quotes: printable
// ASCII as it is, \n \r \t \\ and \" escaped, and \xHH for the rest.

#include <string>
#include <string_view>

std::string visible(std::string_view bytes);

#endif
