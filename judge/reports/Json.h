#ifndef JSONREADER_H
#define JSONREADER_H

// Reads JSON back: the judge's own reports, to merge them. A value is a
// tree; what a report must hold is asked for by name, and its absence
// throws.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;                                       // a string's bytes
  std::vector<JsonValue> items;                           // an array's
  std::vector<std::pair<std::string, JsonValue>> fields;  // an object's, in order

  bool isNull() const { return type == Type::kNull; }
  // The field called name, or nullptr.
  const JsonValue* find(std::string_view name) const;
  // The field called name. Throws std::runtime_error when there is none.
  const JsonValue& operator[](std::string_view name) const;
  // The value as that type. Throws std::runtime_error when it is another.
  const std::string& asString() const;
  double asNumber() const;
  bool asBool() const;
  const std::vector<JsonValue>& asArray() const;
};

// Throws std::runtime_error, with the offset, on text that is not JSON. A
// \u escape below 256 is that byte, as the judge writes any byte.
JsonValue parseJson(std::string_view text);

#endif
