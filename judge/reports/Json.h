#ifndef JSON_H
#define JSON_H

// The judge's JSON, written and read by nlohmann/json. A string holds
// bytes a character each: byte b is the character U+00bb, written as
// \u00bb when it is not printable ASCII, so that any byte a program wrote
// goes through and a reader gets each byte back as a character's code.
// Reports are read back as a tree in which what a report must hold is
// asked for by name, and its absence throws.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Objects keep their fields in the order written.
using Json = nlohmann::ordered_json;

// Bytes as a JSON string, a byte a character.
Json jsonBytes(std::string_view bytes);
// A score or a weight: whole as an integer, else to two decimals.
Json jsonScore(double score);
// The text of a report: indented, ASCII only, with a final line end.
std::string jsonText(const Json& json);

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  bool whole = false;                // a number that is a whole number from 0 to 2^64 - 1
  std::uint64_t unsignedNumber = 0;  // then, exactly
  std::string text;                  // a string's bytes
  std::vector<JsonValue> items;      // an array's
  std::vector<std::pair<std::string, JsonValue>> fields;  // an object's, in order

  bool isNull() const { return type == Type::kNull; }
  // The field called name, or nullptr.
  const JsonValue* find(std::string_view name) const;
  // The field called name. Throws std::runtime_error when there is none.
  const JsonValue& operator[](std::string_view name) const;
  // The value as that type. Throws std::runtime_error when it is another.
  const std::string& asString() const;
  double asNumber() const;
  std::uint64_t asUnsigned() const;  // exactly, for a whole number
  bool asBool() const;
  const std::vector<JsonValue>& asArray() const;
};

// Throws std::runtime_error, with the offset, on text that is not JSON or
// nests deeper than 64. A character below U+0100 is that byte; any other,
// its UTF-8.
JsonValue parseJson(std::string_view text);

#endif
