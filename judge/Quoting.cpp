#include "Quoting.h"

#include <cctype>

void appendHex(std::string& text, unsigned char byte, bool capitals) {
  static const char kHex[] = "0123456789abcdef0123456789ABCDEF";
  const char* digits = kHex + (capitals ? 16 : 0);
  text += digits[byte >> 4];
  text += digits[byte & 15];
}

namespace {

// The first bytes of text as one UTF-8 character: its length and code
// point, or length 0 when they are none (a stray byte, an overlong form, a
// surrogate, or past U+10FFFF).
std::pair<std::size_t, char32_t> utf8Character(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead};
  const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || text.size() < length) return {0, 0};
  char32_t code = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return {0, 0};
    code = (code << 6) | (byte(i) & 0x3f);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return {0, 0};
  return {length, code};
}

// A byte that is not UTF-8 stands as U+F700 + the byte: U+F780 to U+F7FF,
// of the Private Use Area.
constexpr char32_t kStrayByteBase = 0xf700;

bool standsForAByte(char32_t code) {
  return code >= kStrayByteBase + 0x80 && code <= kStrayByteBase + 0xff;
}

// Characters that change how a terminal or an editor shows the text
// around them: C1 controls, invisible joiners and marks, line and
// paragraph separators, and the direction overrides that reorder it.
bool isFormatCharacter(char32_t code) {
  return (code >= 0x80 && code <= 0x9f) || (code >= 0x200b && code <= 0x200f) ||
         (code >= 0x2028 && code <= 0x202e) || (code >= 0x2060 && code <= 0x206f) || code == 0xfeff;
}

}  // namespace

std::string visibleText(std::string_view bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto [length, code] = utf8Character(bytes.substr(at));
    if (length > 1 && !isFormatCharacter(code)) {
      text.append(bytes.substr(at, length));
      at += length;
    } else {
      text += visible(bytes.substr(at, 1));
      ++at;
    }
  }
  return text;
}

std::string withoutControls(std::string_view bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = printableCharacterLength(bytes.substr(at));
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (length > 0) {
      text.append(bytes.substr(at, length));
      at += length;
    } else {
      if (byte >= 0x20 && byte < 0x7f)
        text += bytes[at];
      else
        appendHex(text += "\\x", byte);
      ++at;
    }
  }
  return text;
}

std::size_t printableCharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto [length, code] = utf8Character(text);
  return length > 1 && !isFormatCharacter(code) ? length : 0;
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text) width += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
  return width;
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
  std::string printable;
  for (std::size_t at = 0; at < text.size();) {
    const auto [length, code] = utf8Character(text.substr(at));
    const bool shown = length > 1 ? !isFormatCharacter(code)
                                  : length == 1 && (code == '\n' || (code >= 0x20 && code < 0x7f));
    printable.append(shown ? text.substr(at, length) : std::string_view("?"));
    at += length > 0 ? length : 1;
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
  for (std::size_t at = 0; at < bytes.size();) {
    const auto [length, code] = utf8Character(bytes.substr(at));
    if (length > 0 && !standsForAByte(code)) {
      utf8.append(bytes.substr(at, length));
      at += length;
      continue;
    }
    // A stray byte, or one of a character that would read back as one.
    const char32_t stands = kStrayByteBase + static_cast<unsigned char>(bytes[at++]);
    utf8 += static_cast<char>(0xe0 | (stands >> 12));
    utf8 += static_cast<char>(0x80 | ((stands >> 6) & 0x3f));
    utf8 += static_cast<char>(0x80 | (stands & 0x3f));
  }
  return utf8;
}

std::string bytesOfJsonCharacters(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const auto [length, code] = utf8Character(utf8.substr(at));
    if (length > 0 && standsForAByte(code))
      bytes += static_cast<char>(code - kStrayByteBase);
    else
      bytes.append(utf8.substr(at, length > 0 ? length : 1));
    at += length > 0 ? length : 1;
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
