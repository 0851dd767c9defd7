// The judge's option table against its manual page: every option in both,
// with the same argument and the same default, so that the manual cannot
// say one thing while --help and the parser do another.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Options.h"

namespace {

struct ManualEntry {
  std::string argument;  // as the manual writes it, lower case
  std::string text;      // the entry's words, with the markup taken out
};

// A roff line's words: the macro dropped, quotes and \- undone; the
// alternating macros (.BR, .IR, .BI, .IB) join their words.
std::string wordsOf(const std::string& line) {
  std::string words = line;
  bool joined = false;
  if (!line.empty() && line[0] == '.') {
    const std::size_t space = line.find(' ');
    const std::string macro = line.substr(1, space == std::string::npos ? 0 : space - 1);
    joined = macro.size() == 2 && macro != "TP";
    words = space == std::string::npos ? "" : line.substr(space + 1);
  }
  std::string plain;
  bool quoted = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words.compare(i, 2, "\\-") == 0) {
      plain += '-';
      ++i;
    } else if (words[i] == '"') {
      quoted = !quoted;
    } else if (words[i] != ' ' || quoted || !joined) {
      plain += words[i];
    }
  }
  return plain;
}

// The OPTIONS section's entries, by option name.
std::map<std::string, ManualEntry> manualOptions() {
  std::ifstream manual(TESTQUEUE_JUDGE_MANUAL);
  EXPECT_TRUE(manual) << TESTQUEUE_JUDGE_MANUAL;
  std::map<std::string, ManualEntry> entries;
  std::string line, name;
  bool inOptions = false, afterTp = false;
  while (std::getline(manual, line)) {
    if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH OPTIONS";
    if (!inOptions) continue;
    if (line == ".TP") {
      afterTp = true;
      continue;
    }
    if (afterTp) {
      const std::string words = wordsOf(line);
      const std::size_t space = words.find(' ');
      name = words.substr(0, space);
      std::string argument = space == std::string::npos ? "" : words.substr(space + 1);
      for (char& c : argument) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      entries[name].argument = argument;
      afterTp = false;
    } else if (!name.empty()) {
      entries[name].text += wordsOf(line) + " ";
    }
  }
  return entries;
}

// "60" of "(default 60; 0: no limit)": a default up to its first ) ; or ,.
std::string defaultStated(const std::string& text) {
  const std::size_t at = text.find("(default ");
  if (at == std::string::npos) return "";
  const std::size_t begin = at + 9;
  return text.substr(begin, text.find_first_of(");,", begin) - begin);
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(OptionTable, AndTheManualPageListTheSameOptions) {
  const auto manual = manualOptions();
  for (const OptionRow& row : optionTable())
    EXPECT_EQ(manual.count(row.name), 1U) << row.name << " is not in the manual page";
  for (const auto& [name, entry] : manual) {
    bool known = name == "--help,";
    for (const OptionRow& row : optionTable()) known = known || name == row.name;
    EXPECT_TRUE(known) << name << " is in the manual page, not in the option table";
  }
}

TEST(OptionTable, AndTheManualPageGiveEachOptionTheSameArgumentAndDefault) {
  const auto manual = manualOptions();
  for (const OptionRow& row : optionTable()) {
    const auto entry = manual.find(row.name);
    if (entry == manual.end()) continue;  // the test above names it
    const std::string argument = row.kind == ArgumentKind::kChoice ? row.choices : row.argument;
    EXPECT_EQ(entry->second.argument, lower(argument)) << row.name;
    EXPECT_EQ(defaultStated(entry->second.text), defaultStated("(default " + defaultShown(row)))
        << row.name << ": the manual says " << entry->second.text;
  }
}

TEST(OptionTable, MakesTheHelpWithEveryOptionAndItsDefault) {
  const std::string help = usageText();
  for (const OptionRow& row : optionTable()) {
    EXPECT_NE(help.find(std::string("  ") + row.name), std::string::npos) << row.name;
    if (!defaultShown(row).empty()) {
      EXPECT_NE(help.find("(default " + defaultShown(row) + ")"), std::string::npos) << row.name;
    }
  }
}

}  // namespace
