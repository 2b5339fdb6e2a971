/*
 * Parses JSON by recursive descent over one string, with a single position that moves forward
 * only. ParseJson makes a Parser for one call; Document asks Value for the outermost value, and
 * Value calls itself for members and items. Failures travel up as empty optionals, while the
 * reason stays in the parser until Document adds the offset and hands it out. The first reason
 * recorded wins, so the innermost cause is the one reported.
 */
#include "json_reader.h"

#include <cctype>
#include <cstdlib>

namespace brixo::test {

namespace {

// Good for one document: position, depth and error are not reset. It holds a reference to the
// text, which must outlive it.
class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  std::optional<JsonValue> Document(std::string* error) {
    std::optional<JsonValue> value = Value();
    Blanks();
    if (value && at_ != text_.size()) Fail("text after the document");
    if (!error_.empty()) {
      *error = error_ + " at offset " + std::to_string(at_);
      return std::nullopt;
    }
    return value;
  }

 private:
  void Blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  // Skips blanks first and consumes the character only if it matches, so a caller can try '}' and
  // go on with a member otherwise.
  bool Take(char c) {
    Blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Returns nullopt_t, which converts to either optional type. For {1:2}, String records "a string
  // expected" and the later "a member expected" is ignored.
  std::nullopt_t Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return std::nullopt;
  }
  // Leaves the position alone on a mismatch, so several words can be tried in turn. It does not
  // check what follows: in "trueish" the rest is left for the caller to reject.
  bool Word(const std::string& word) {
    if (text_.compare(at_, word.size(), word) != 0) return false;
    at_ += word.size();
    return true;
  }

  std::optional<std::string> String() {
    if (!Take('"')) return Fail("a string expected");
    std::string out;
    // Compares directly instead of using Take, which would skip blanks that belong to the string.
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      // The cast keeps bytes of 0x80 and above, as in UTF-8 text, from being negative and so
      // counted as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character in a string");
      if (c == '\\') {
        if (at_ >= text_.size()) return Fail("a string cut short");
        const char e = text_[at_++];
        switch (e) {
          case '"':
          case '\\':
          case '/':
            c = e;
            break;
          case 'n':
            c = '\n';
            break;
          case 't':
            c = '\t';
            break;
          case 'r':
            c = '\r';
            break;
          case 'b':
            c = '\b';
            break;
          case 'f':
            c = '\f';
            break;
          case 'u':
            if (at_ + 4 > text_.size()) return Fail("a \\u escape cut short");
            c = static_cast<char>(std::strtol(text_.substr(at_, 4).c_str(), nullptr, 16));
            at_ += 4;
            break;
          default:
            return Fail("an unknown escape");
        }
      }
      out.push_back(c);
    }
    // The loop ends at a quote or at the end of the text, and only the quote makes a complete
    // string.
    if (at_ >= text_.size()) return Fail("a string cut short");
    ++at_;
    return out;
  }

  std::optional<JsonValue> Value() {
    Blanks();
    // Limits the recursion. The outermost value has depth 1, so 64 nested arrays pass and a value
    // inside the innermost one fails. Error paths skip the decrement, since a failure ends the
    // whole parse.
    if (++depth_ > 64) return Fail("nested too deeply");
    JsonValue value;
    if (at_ >= text_.size()) return Fail("a value expected");
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.kind = JsonValue::Kind::kObject;
      // The empty object is settled here, so the loop can demand a name after each comma and
      // {"a":1,} is refused.
      if (!Take('}')) {
        do {
          std::optional<std::string> name = String();
          if (!name || !Take(':')) return Fail("a member expected");
          std::optional<JsonValue> member = Value();
          if (!member) return std::nullopt;
          // emplace leaves an existing member as it was and reports false, which turns a repeated
          // name into an error.
          if (!value.members.emplace(*name, std::move(*member)).second) {
            return Fail("member '" + *name + "' given twice");
          }
        } while (Take(','));
        if (!Take('}')) return Fail("'}' expected");
      }
    } else if (c == '[') {
      ++at_;
      value.kind = JsonValue::Kind::kArray;
      if (!Take(']')) {
        do {
          std::optional<JsonValue> item = Value();
          if (!item) return std::nullopt;
          value.items.push_back(std::move(*item));
        } while (Take(','));
        if (!Take(']')) return Fail("']' expected");
      }
    } else if (c == '"') {
      std::optional<std::string> text = String();
      if (!text) return std::nullopt;
      value.kind = JsonValue::Kind::kString;
      value.text = *text;
    } else if (Word("true") || Word("false")) {
      value.kind = JsonValue::Kind::kBool;
      // The position is already past the word and both words end in 'e'; the letter before it is
      // 'u' in true and 's' in false.
      value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
    } else if (Word("null")) {
      value.kind = JsonValue::Kind::kNull;
    } else {
      const char* start = text_.c_str() + at_;
      char* end = nullptr;
      value.number = std::strtod(start, &end);
      // An unmoved end pointer means no number was found; this is also where an unknown character,
      // or the ']' in [1,], is refused.
      if (end == start) return Fail("a value expected");
      at_ += static_cast<std::size_t>(end - start);
      value.kind = JsonValue::Kind::kNumber;
    }
    --depth_;
    return value;
  }

  const std::string& text_;
  std::size_t at_ = 0;
  int depth_ = 0;
  std::string error_;
};

}  // namespace

std::optional<JsonValue> ParseJson(const std::string& text, std::string* error) {
  // On success *error is left untouched, so only the returned optional tells whether parsing
  // worked.
  return Parser(text).Document(error);
}

}  // namespace brixo::test
