// A strict JSON reader for the tests, enough to check a data file's schema.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brixo::test {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member of an object, or nullptr.
  const JsonValue* Find(const std::string& name) const {
    const auto found = members.find(name);
    return found == members.end() ? nullptr : &found->second;
  }
};

// The document parsed, or nothing with *error set (trailing text is an error).
std::optional<JsonValue> ParseJson(const std::string& text, std::string* error);

}  // namespace brixo::test
