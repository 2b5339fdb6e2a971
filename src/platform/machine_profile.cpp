// Parsing of the machine profile list ("key=value,key=value").
#include "platform/machine_profile.h"

#include <limits>

namespace brixo::platform {
namespace {

// Passing the type's whole range as bounds leaves only the number parse to reject a value, so
// negative settings are accepted.
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr long kLongMax = std::numeric_limits<long>::max();

// "major.minor", both non-negative.
bool ParseVersion(std::string_view text, int& major, int& minor) {
  // Splits at the first dot, so "8.20.1" leaves "20.1" for the minor part, which is not a whole
  // number and fails.
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return false;
  // Both halves go into locals first, so a bad minor part leaves the caller's major unchanged too.
  int a = 0;
  int b = 0;
  if (!ParseInRange(text.substr(0, dot), 0, kIntMax, a) ||
      !ParseInRange(text.substr(dot + 1), 0, kIntMax, b)) {
    return false;
  }
  major = a;
  minor = b;
  return true;
}

// "N:CODE" with N a call number from 1 and CODE an error code 1..255.
bool ParseFault(std::string_view text, XmsFault& fault) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  // The call number may already be stored when the code proves bad; ApplyItem then drops the whole
  // fault. The bounds are long because ParseInRange needs them to have the target's type.
  return ParseInRange(text.substr(0, colon), 1L, kLongMax, fault.call) &&
         ParseInRange(text.substr(colon + 1), 1, 255, fault.code);
}

// Applies one "key=value" item; returns the reason when it is bad, else "".
std::string ApplyItem(std::string_view key, std::string_view value, MachineProfile& p) {
  const std::string bad = "bad value \"" + std::string(value) + "\" for " + std::string(key);
  if (key == "card") return ParseInRange(value, kIntMin, kIntMax, p.card) ? "" : bad;
  if (key == "cpu") return ParseInRange(value, kIntMin, kIntMax, p.cpu) ? "" : bad;
  if (key == "vram") return ParseInRange(value, kIntMin, kIntMax, p.vram_kb) ? "" : bad;
  if (key == "buttons") return ParseInRange(value, kIntMin, kIntMax, p.buttons) ? "" : bad;
  if (key == "mousetype") return ParseInRange(value, kIntMin, kIntMax, p.mouse_type) ? "" : bad;
  if (key == "xmsdriver") {
    int driver = 0;
    if (!ParseInRange(value, 0, 1, driver)) return bad + " (0 or 1)";
    p.xms_driver = driver == 1;
    return "";
  }
  if (key == "xms") return ParseInRange(value, 0L, kLongMax, p.xms_kb) ? "" : bad;
  if (key == "xmsblock") {
    // Parsed into a plain long because the field is optional; while it stays unset,
    // LargestBlockKb() falls back to xms_kb.
    long block = 0;
    if (!ParseInRange(value, std::numeric_limits<long>::min(), kLongMax, block)) return bad;
    p.xms_block_kb = block;
    return "";
  }
  if (key == "mousever") {
    return ParseVersion(value, p.mouse_major, p.mouse_minor) ? "" : bad + " (major.minor)";
  }
  if (key == "disk") {
    // The unsigned type makes std::from_chars refuse a minus sign, so "-1" is a bad value.
    std::uint64_t bytes = 0;
    if (!ParseNumber(value, bytes)) return bad;
    p.disk_bytes = bytes;
    return "";
  }
  if (key == "xmsfail") {
    XmsFault fault;
    if (!ParseFault(value, fault)) return bad + " (N:CODE, N from 1, CODE 1..255)";
    // Repeated xmsfail items add up, while a repeat of another key overwrites the earlier value.
    p.xms_faults.push_back(fault);
    return "";
  }
  return "unknown key \"" + std::string(key) + "\"";
}

}  // namespace

// Items apply from left to right to a local profile, and the first bad one ends the parse, so no
// half-applied profile gets out. An empty list returns the defaults.
std::optional<MachineProfile> ParseMachineProfile(std::string_view list, std::string* error) {
  MachineProfile profile;
  std::size_t start = 0;
  // Start may equal the size: "card=7," has size 7 and leaves start at 7, so the trailing comma
  // yields an empty item that is reported as an error.
  while (start <= list.size() && !list.empty()) {
    const auto comma = list.find(',', start);
    const auto end = comma == std::string_view::npos ? list.size() : comma;
    const std::string_view item = list.substr(start, end - start);
    // Only the first equals sign separates; later ones stay in the value.
    const auto equals = item.find('=');
    std::string reason;
    if (equals == std::string_view::npos) {
      reason = "expected key=value";
    } else {
      reason = ApplyItem(item.substr(0, equals), item.substr(equals + 1), profile);
    }
    if (!reason.empty()) {
      if (error != nullptr)
        *error = "machine profile item \"" + std::string(item) + "\": " + reason;
      return std::nullopt;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return profile;
}

}  // namespace brixo::platform
