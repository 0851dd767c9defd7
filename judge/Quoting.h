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

// For a JSON string, a byte a character: byte b becomes the character
// U+00bb, in UTF-8, which a JSON writer then escapes as \u00bb. And back:
// a character below U+0100 is that byte; any other keeps its UTF-8.
std::string jsonCharacters(std::string_view bytes);
std::string bytesOfJsonCharacters(std::string_view utf8);

// For the page's #input=: letters, digits and - . _ ~ as they are, every
// other byte as %HH (capitals), as the page's own share.js encodes it.
std::string linkEncoded(std::string_view bytes);

// A byte as two hex digits, lower case or capitals, appended to text.
void appendHex(std::string& text, unsigned char byte, bool capitals = false);

#endif
