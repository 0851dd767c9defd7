// Every quoting of the judge's, and the JSON's byte strings, held against
// one table of hostile inputs: what a student or a shard may put in a
// name, an output or an error.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Quoting.h"
#include "reports/Json.h"

namespace {

struct Hostile {
  const char* what;
  std::string bytes;
  std::string terminal;  // visible()
  std::string markup;    // markupEscaped()
  std::string xml;       // xmlAttributeEscaped()
  std::string csv;       // csvField()
  std::string json;      // jsonBytes(), as a report writes it
  std::string link;      // linkEncoded()
};

const Hostile kHostile[] = {
    {"markup", "<img src=x onerror=alert(1)>", "<img src=x onerror=alert(1)>",
     "&lt;img src=x onerror=alert(1)&gt;", "&lt;img src=x onerror=alert(1)&gt;",
     "<img src=x onerror=alert(1)>", "\"<img src=x onerror=alert(1)>\"",
     "%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E"},
    {"an ampersand", "A&B", "A&B", "A&amp;B", "A&amp;B", "A&B", "\"A&B\"", "A%26B"},
    {"quotes", "o\"neil", "o\\\"neil", "o&quot;neil", "o&quot;neil", "\"o\"\"neil\"",
     "\"o\\\"neil\"", "o%22neil"},
    {"a comma", "Smith, Anna", "Smith, Anna", "Smith, Anna", "Smith, Anna", "\"Smith, Anna\"",
     "\"Smith, Anna\"", "Smith%2C%20Anna"},
    {"a line end", "a\nb", "a\\nb", "a\nb", "a&#10;b", "\"a\nb\"", "\"a\\nb\"", "a%0Ab"},
    {"a carriage return", "a\rb", "a\\rb", "a\rb", "a?b", "\"a\rb\"", "\"a\\rb\"", "a%0Db"},
    {"a NUL", std::string("a\0b", 3), "a\\x00b", std::string("a\0b", 3), "a?b",
     std::string("a\0b", 3), "\"a\\u0000b\"", "a%00b"},
    {"an escape sequence", "\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J",
     "\x1b]0;owned\x07\x1b[2J", "?]0;owned??[2J", "\x1b]0;owned\x07\x1b[2J",
     "\"\\u001b]0;owned\\u0007\\u001b[2J\"", "%1B%5D0%3Bowned%07%1B%5B2J"},
    {"invalid UTF-8", "\xff\xc3(", "\\xff\\xc3(", "\xff\xc3(", "?\?(", "\xff\xc3(",
     "\"\\uf7ff\\uf7c3(\"", "%FF%C3%28"},
    {"a Greek name", "Γιώργος", "Γιώργος", "Γιώργος", "Γιώργος", "Γιώργος",
     "\"\\u0393\\u03b9\\u03ce\\u03c1\\u03b3\\u03bf\\u03c2\"",
     "%CE%93%CE%B9%CF%8E%CF%81%CE%B3%CE%BF%CF%82"},
    {"a character beyond the BMP", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80",
     "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\"\\ud83d\\ude00\"", "%F0%9F%98%80"},
    {"a direction override",
     "a\xe2\x80\xae"
     "b",
     "a\\xe2\\x80\\xaeb",
     "a\xe2\x80\xae"
     "b",
     "a?b",
     "a\xe2\x80\xae"
     "b",
     "\"a\\u202eb\"", "a%E2%80%AEb"},
    {"a C1 control",
     "a\xc2\x9b"
     "2J",
     "a\\xc2\\x9b2J",
     "a\xc2\x9b"
     "2J",
     "a?2J",
     "a\xc2\x9b"
     "2J",
     "\"a\\u009b2J\"", "a%C2%9B2J"},
    {"what stands for a stray byte", "\xef\x9f\xbf", "\xef\x9f\xbf", "\xef\x9f\xbf", "\xef\x9f\xbf",
     "\xef\x9f\xbf", "\"\\uf7ef\\uf79f\\uf7bf\"", "%EF%9F%BF"},
    {"a backslash", "a\\b", "a\\\\b", "a\\b", "a\\b", "a\\b", "\"a\\\\b\"", "a%5Cb"},
    {"formula starts", "=1+1 +2 -3 @A1", "=1+1 +2 -3 @A1", "=1+1 +2 -3 @A1", "=1+1 +2 -3 @A1",
     "=1+1 +2 -3 @A1", "\"=1+1 +2 -3 @A1\"", "%3D1%2B1%20%2B2%20-3%20%40A1"},
};

void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.what; }

class Quoting : public testing::TestWithParam<Hostile> {};

TEST_P(Quoting, EachPlaceGetsItsOwnEscape) {
  const Hostile& h = GetParam();
  EXPECT_EQ(visibleText(h.bytes), h.terminal);
  EXPECT_EQ(markupEscaped(h.bytes), h.markup);
  EXPECT_EQ(xmlAttributeEscaped(h.bytes), h.xml);
  EXPECT_EQ(csvField(h.bytes), h.csv);
  EXPECT_EQ(jsonBytes(h.bytes).dump(-1, ' ', true), h.json);
  EXPECT_EQ(linkEncoded(h.bytes), h.link);
}

TEST_P(Quoting, AJsonStringGivesBackEveryByte) {
  EXPECT_EQ(bytesOfJsonCharacters(jsonCharacters(GetParam().bytes)), GetParam().bytes);
}

// A program's output is shown byte for byte; a name, as the characters
// it spells, but never one that a terminal takes for a control.
TEST_P(Quoting, NoEscapeByteReachesATerminal) {
  for (const char c : visible(GetParam().bytes)) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << "byte " << int(byte);
  }
  const std::string text = visibleText(GetParam().bytes);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "byte " << int(byte);
  }
  EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(text.find("\xe2\x80\xae"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Hostile, Quoting, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.what))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// What a spreadsheet would take for a formula is kept text, by a ' before it.
TEST(SpreadsheetCells, StartNoFormula) {
  const std::pair<std::string, std::string> cells[] = {
      {"=1+1", "'=1+1"},
      {"+1", "'+1"},
      {"-2", "'-2"},
      {"@A1", "'@A1"},
      {"\tx", "'\tx"},
      {"\r1", "\"'\r1\""},
      {std::string("\0x", 2), std::string("'\0x", 3)},
      {"=a,b", "\"'=a,b\""},
      {"a=1", "a=1"},
      {"", ""},
      {"o\"neil", "\"o\"\"neil\""}};
  for (const auto& [text, cell] : cells) EXPECT_EQ(spreadsheetCell(text), cell) << visible(text);
}

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The page's share.js is held against the same file (tests/web/links.test.mjs).
TEST(LinkEncoding, MatchesThePagesVectors) {
  std::ifstream vectors(TESTQUEUE_LINK_VECTORS);
  ASSERT_TRUE(vectors) << TESTQUEUE_LINK_VECTORS;
  std::string line;
  int checked = 0;
  while (std::getline(vectors, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string hex, link;
    fields >> hex >> link;
    EXPECT_EQ(linkEncoded(fromHex(hex)), link == "-" ? "" : link) << line;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
