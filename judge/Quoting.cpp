#include "Quoting.h"

#include <cctype>

void appendHex(std::string& text, unsigned char byte, bool capitals) {
  static const char kHex[] = "0123456789abcdef0123456789ABCDEF";
  const char* digits = kHex + (capitals ? 16 : 0);
  text += digits[byte >> 4];
  text += digits[byte & 15];
}

std::string visible(std::string_view bytes) {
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
      appendHex(text += "\\x", byte);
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

std::string markupEscaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  return escaped;
}

std::string xmlEscaped(std::string_view text) {
  std::string printable(text);
  for (char& c : printable) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 || byte >= 0x7f) && c != '\n') c = '?';
  }
  return markupEscaped(printable);
}

std::string xmlAttributeEscaped(std::string_view text) {
  std::string escaped;
  for (const char c : xmlEscaped(text))
    escaped += c == '\n' ? std::string("&#10;") : std::string(1, c);
  return escaped;
}

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string field = "\"";
  for (const char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

std::string spreadsheetCell(std::string_view text) {
  static constexpr std::string_view kFormulaStarts("=+-@\t\r\0", 7);
  const bool formula = !text.empty() && kFormulaStarts.find(text[0]) != std::string_view::npos;
  return csvField(formula ? "'" + std::string(text) : std::string(text));
}

std::string jsonCharacters(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xc0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
  return utf8;
}

std::string bytesOfJsonCharacters(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if ((lead == 0xc2 || lead == 0xc3) && i + 1 < utf8.size())
      bytes += static_cast<char>(((lead & 0x03) << 6) | (utf8[++i] & 0x3f));
    else
      bytes += utf8[i];
  }
  return bytes;
}

std::string linkEncoded(std::string_view bytes) {
  std::string link;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~')
      link += c;
    else
      appendHex(link += '%', byte, true);
  }
  return link;
}
