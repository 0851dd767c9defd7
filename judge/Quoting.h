#ifndef QUOTING_H
#define QUOTING_H

// Bytes that someone else chose (a student's name, output or error, a
// shard's strings), quoted for where they go. Every escape here takes its
// hex digits from one table, and each is held against one table of hostile
// inputs by the tests.

#include <cstdint>
#include <string>
#include <string_view>

// For a terminal or a text report, on one line and inside quotes:
// printable ASCII as it is, \n \r \t \\ and \" escaped, and \xHH for the
// rest, so that no escape sequence reaches a terminal.
std::string visible(std::string_view bytes);
// The same for a name or a line of words: valid UTF-8 shown as itself
// (Γιώργος), but for the characters that would change how the text around
// them shows (C1 controls, direction overrides, invisible ones), which are
// escaped as their bytes.
std::string visibleText(std::string_view bytes);
// A message for the terminal: as visibleText, but quotes and backslashes
// as they are.
std::string withoutControls(std::string_view bytes);
// How long the character text starts with is, when it is a printable one
// beyond ASCII (as visibleText shows it); else 0.
std::size_t printableCharacterLength(std::string_view text);
// The columns text takes, a character a column.
std::size_t displayWidth(std::string_view text);

// Text quoted for people a line each, "  | " and the line made visible, at
// most the first most lines.
std::string quotedLines(std::string_view text, std::size_t most = SIZE_MAX);

// For HTML text and attribute values: & < > and " as entities.
std::string markupEscaped(std::string_view text);

// For XML 1.0 text, which allows no control character but the line end:
// markupEscaped, with every byte outside printable ASCII but \n as ?.
std::string xmlEscaped(std::string_view text);
// The same for an attribute's value, which keeps a line end only as &#10;.
std::string xmlAttributeEscaped(std::string_view text);

// A field of a CSV row: quoted, with its quotes doubled, when it holds a
// comma, a quote or a line end.
std::string csvField(std::string_view text);

// A spreadsheet's cell of a CSV row: csvField, after a ' before a text
// that a spreadsheet would take for a formula (one that starts with = + -
// @, a tab, a carriage return or NUL), as OWASP advises.
std::string spreadsheetCell(std::string_view text);

// For a JSON string, text as it is when it is UTF-8, so that a reader
// reads the same name; a byte that is not stands as the character U+F7bb
// (U+F780 to U+F7FF, of the Private Use Area), as do the bytes of those
// characters themselves. And back, byte for byte.
std::string jsonCharacters(std::string_view bytes);
std::string bytesOfJsonCharacters(std::string_view utf8);

// For the page's #input=: letters, digits and - . _ ~ as they are, every
// other byte as %HH (capitals), as the page's own share.js encodes it.
std::string linkEncoded(std::string_view bytes);

// A byte as two hex digits, lower case or capitals, appended to text.
void appendHex(std::string& text, unsigned char byte, bool capitals = false);

#endif
