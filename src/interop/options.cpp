/*
 * Sorts a subcommand's words into operands and options by a table of the options it takes. Parse
 * goes through them once from left to right and stops at the first bad one with *error set; its
 * result is then queried by option name. ParseNumber is a separate, strict reader for whole
 * numbers in a range.
 */
#include "interop/options.h"

#include <charconv>

namespace brixo::interop {

namespace {

// "-", which many tools read as standard input or output: the converters
// read and write files only, so it is refused rather than taken as a name.
constexpr std::string_view kStandardStream = "-";
std::string StreamRefusal(std::string_view where) {
  return "'-' " + std::string(where) +
         " would mean standard input or output, which are not read or written; give a file "
         "name (./- for a file named -)";
}

}  // namespace

std::optional<Arguments> Arguments::Parse(const std::vector<std::string>& args,
                                          const OptionTable& table, std::string* error) {
  Arguments parsed;
  bool operands_only = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Words such as "-x" land in this branch too and are refused in it, unless "--" came before.
    // An empty word counts as an operand.
    if (operands_only || arg.size() < 2 || arg.rfind("--", 0) != 0) {
      if (!operands_only && arg.size() > 1 && arg[0] == '-') {
        *error = "unknown option '" + arg + "'";
        return std::nullopt;
      }
      if (!operands_only && arg == kStandardStream) {
        *error = StreamRefusal("as a file");
        return std::nullopt;
      }
      parsed.operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      operands_only = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    // The first '=' splits, so "--name=a=b" has the value "a=b".
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const bool takes_value = table.with_value.contains(name);
    if (!takes_value && !table.flags.contains(name) && name != "--help") {
      *error = "unknown option '" + name + "'";
      return std::nullopt;
    }
    if (takes_value && !value) {
      if (i + 1 >= args.size()) {
        *error = "option '" + name + "' needs a value";
        return std::nullopt;
      }
      // The next word is taken whatever it looks like, even "--help", and the increment keeps the
      // loop from reading it again.
      value = args[++i];
    }
    if (value == kStandardStream) {
      *error = StreamRefusal("after " + name);
      return std::nullopt;
    }
    if (!takes_value && value) {
      *error = "option '" + name + "' takes no value";
      return std::nullopt;
    }
    if (parsed.Has(name)) {
      *error = "option '" + name + "' given twice";
      return std::nullopt;
    }
    // A flag is stored with an empty value, so Value gives "" for it and nothing for an option not
    // given.
    parsed.values_[name] = value.value_or("");
  }
  return parsed;
}

std::optional<std::string> Arguments::Value(std::string_view name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::optional<int> ParseNumber(std::string_view text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The ptr test refuses "12a", where reading stops early; ec covers overflow and text that does
  // not start with a number, such as "+5" or " 5".
  if (text.empty() || ec != std::errc{} || ptr != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace brixo::interop
