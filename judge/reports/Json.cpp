#include "reports/Json.h"

#include <cmath>
#include <stdexcept>

#include "Quoting.h"

namespace {

constexpr int kDeepest = 64;

[[noreturn]] void wrongType(const char* wanted) {
  throw std::runtime_error(std::string("a report's value is not ") + wanted);
}

JsonValue treeOf(const nlohmann::json& json) {
  JsonValue value;
  using T = nlohmann::json::value_t;
  switch (json.type()) {
    case T::null:
    case T::discarded:
      break;
    case T::boolean:
      value.type = JsonValue::Type::kBool;
      value.boolean = json.get<bool>();
      break;
    case T::number_unsigned:
      value.whole = true;
      value.unsignedNumber = json.get<std::uint64_t>();
      [[fallthrough]];
    case T::number_integer:
    case T::number_float:
      value.type = JsonValue::Type::kNumber;
      value.number = json.get<double>();
      break;
    case T::string:
      value.type = JsonValue::Type::kString;
      value.text = bytesOfJsonCharacters(json.get_ref<const std::string&>());
      break;
    case T::array:
      value.type = JsonValue::Type::kArray;
      for (const nlohmann::json& item : json) value.items.push_back(treeOf(item));
      break;
    case T::object:
      value.type = JsonValue::Type::kObject;
      for (const auto& [name, field] : json.items()) value.fields.emplace_back(name, treeOf(field));
      break;
    case T::binary:
      wrongType("JSON");
  }
  return value;
}

}  // namespace

Json jsonBytes(std::string_view bytes) { return Json(jsonCharacters(bytes)); }

Json jsonScore(double score) {
  const double rounded = std::round(score * 100) / 100;
  if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15)
    return Json(static_cast<std::int64_t>(rounded));
  return Json(rounded);
}

std::string jsonText(const Json& json) { return json.dump(2, ' ', true) + "\n"; }

const JsonValue* JsonValue::find(std::string_view name) const {
  for (const auto& [field, value] : fields)
    if (field == name) return &value;
  return nullptr;
}

const JsonValue& JsonValue::operator[](std::string_view name) const {
  if (const JsonValue* value = find(name)) return *value;
  throw std::runtime_error("a report has no \"" + std::string(name) + "\"");
}

const std::string& JsonValue::asString() const {
  if (type != Type::kString) wrongType("a string");
  return text;
}

double JsonValue::asNumber() const {
  if (type != Type::kNumber) wrongType("a number");
  return number;
}

std::uint64_t JsonValue::asUnsigned() const {
  if (type != Type::kNumber || !whole) wrongType("a whole number");
  return unsignedNumber;
}

bool JsonValue::asBool() const {
  if (type != Type::kBool) wrongType("true or false");
  return boolean;
}

const std::vector<JsonValue>& JsonValue::asArray() const {
  if (type != Type::kArray) wrongType("an array");
  return items;
}

JsonValue parseJson(std::string_view text) {
  const auto shallow = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > kDeepest) throw std::runtime_error("not JSON: it nests deeper than 64");
    return true;
  };
  try {
    return treeOf(nlohmann::json::parse(text, shallow));
  } catch (const nlohmann::json::parse_error& error) {
    throw std::runtime_error("not JSON at byte " + std::to_string(error.byte) + ": " +
                             error.what());
  }
}
