// The arguments of a subcommand: operands and options, "--name value",
// "--name=value" and bare flags, each option at most once.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brixo::interop {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The options a subcommand knows: which take a value and which are flags.
struct OptionTable {
  std::set<std::string, std::less<>> with_value;
  std::set<std::string, std::less<>> flags;
};

class Arguments {
 public:
  // Splits `args` by `table`. On an unknown option, a missing value, an
  // option given twice or a "-" as an operand or a value (standard input or
  // output, which the subcommands neither read nor write; after "--" it is a
  // name), *error names it and nothing is returned. "--help" is always known.
  static std::optional<Arguments> Parse(const std::vector<std::string>& args,
                                        const OptionTable& table, std::string* error);

  const std::vector<std::string>& operands() const { return operands_; }
  bool Has(std::string_view name) const { return values_.find(name) != values_.end(); }
  // The option's value ("" for a flag), or nothing when not given.
  std::optional<std::string> Value(std::string_view name) const;

 private:
  std::vector<std::string> operands_;
  std::map<std::string, std::string, std::less<>> values_;
};

// A whole number written in decimal, between low and high; nothing otherwise.
std::optional<int> ParseNumber(std::string_view text, int low, int high);

}  // namespace brixo::interop
