#include "Visible.h"

std::string visible(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n')
      text += "\\n";
    else if (c == '\r')
      text += "\\r";
    else if (c == '\t')
      text += "\\t";
    else if (c == '\\')
      text += "\\\\";
    else if (c == '"')
      text += "\\\"";
    else if (byte >= 0x20 && byte < 0x7f)
      text += c;
    else
      text += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
  }
  return text;
}

std::string quotedLines(std::string_view text, std::size_t most) {
  std::string lines;
  std::size_t begin = 0;
  for (std::size_t line = 0; line < most && begin < text.size(); ++line) {
    const std::size_t end = text.find('\n', begin);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    lines += "  | " + visible(text.substr(begin, next - begin)) + "\n";
    begin = next;
  }
  return lines;
}
