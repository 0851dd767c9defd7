#include "reports/JsonReader.h"

#include <cstdlib>
#include <stdexcept>

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  JsonValue document() {
    JsonValue value = parse(0);
    skipBlanks();
    if (at_ != text_.size()) fail("text after the value");
    return value;
  }

 private:
  static constexpr int kDeepest = 64;

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("not JSON at byte " + std::to_string(at_) + ": " + what);
  }

  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }

  bool take(char c) {
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void expect(char c) {
    if (!take(c)) fail(std::string("expected ") + c);
  }

  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  unsigned hex4() {
    if (at_ + 4 > text_.size()) fail("a cut \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code = code * 16 + (c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : (fail("a bad \\u escape"), 0));
    }
    return code;
  }

  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) fail("a string without its end");
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) fail("a cut escape");
      const char e = text_[at_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          const unsigned code = hex4();
          if (code < 0x100) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
          } else {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
          }
          break;
        }
        default:
          out += e;  // \" \\ \/
      }
    }
  }

  JsonValue parse(int depth) {
    if (depth > kDeepest) fail("nested too deep");
    skipBlanks();
    JsonValue value;
    if (at_ >= text_.size()) fail("no value");
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.type = JsonValue::Type::kObject;
      if (take('}')) return value;
      do {
        skipBlanks();
        std::string name = string();
        expect(':');
        value.fields.emplace_back(std::move(name), parse(depth + 1));
      } while (take(','));
      expect('}');
    } else if (c == '[') {
      ++at_;
      value.type = JsonValue::Type::kArray;
      if (take(']')) return value;
      do value.items.push_back(parse(depth + 1));
      while (take(','));
      expect(']');
    } else if (c == '"') {
      value.type = JsonValue::Type::kString;
      value.text = string();
    } else if (word("true")) {
      value.type = JsonValue::Type::kBool;
      value.boolean = true;
    } else if (word("false")) {
      value.type = JsonValue::Type::kBool;
    } else if (word("null")) {
    } else {
      const std::string rest(text_.substr(at_, 40));
      char* end = nullptr;
      value.number = std::strtod(rest.c_str(), &end);
      if (end == rest.c_str()) fail("no value");
      value.type = JsonValue::Type::kNumber;
      at_ += static_cast<std::size_t>(end - rest.c_str());
    }
    return value;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

[[noreturn]] void wrongType(const char* wanted) {
  throw std::runtime_error(std::string("a report's value is not ") + wanted);
}

}  // namespace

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

bool JsonValue::asBool() const {
  if (type != Type::kBool) wrongType("true or false");
  return boolean;
}

const std::vector<JsonValue>& JsonValue::asArray() const {
  if (type != Type::kArray) wrongType("an array");
  return items;
}

JsonValue parseJson(std::string_view text) { return Parser(text).document(); }
