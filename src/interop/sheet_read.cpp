/*
 * Turns a sprite sheet's JSON data into a SheetData, one cell for each entry of "frames", then the
 * optional fields of "meta". ParseSheetData hands each entry to ReadCell, which takes its
 * coordinates through Number. The first entry or scale that can't be accepted ends the whole read
 * with *error set, so a caller gets no partial result. Text differs from Number in that a missing
 * or non-string field is simply absent, not an error.
 */
#include "interop/sheet_read.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "interop/code_page.h"

namespace brixo::interop {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kLargestNumber = 65535;
constexpr int kLargestScale = 32;

// The whole number `object[key]`, or nothing (with *error set).
std::optional<int> Number(const Json& object, const char* key, const std::string& where,
                          std::string* error) {
  const auto found = object.find(key);
  // The type test comes first because get would throw on a string. Fractions such as 1.5 are
  // refused, and an unsigned value too large for int64 turns negative in the conversion and is
  // refused too.
  if (found == object.end() || !found->is_number_integer() || found->get<std::int64_t>() < 0 ||
      found->get<std::int64_t>() > kLargestNumber) {
    *error = where + ": \"" + key + "\" needs a whole number from 0 to 65535";
    return std::nullopt;
  }
  return static_cast<int>(found->get<std::int64_t>());
}

std::optional<SheetCell> ReadCell(const Json& entry, std::string name, std::string* error) {
  // Dumping the name as JSON quotes it and escapes control characters for the message. It has to
  // happen before the name is moved into the cell.
  const std::string where = "frame " + Json(name).dump();
  if (!entry.is_object() || !entry.contains("frame") || !entry["frame"].is_object()) {
    *error = where + " has no \"frame\" rectangle";
    return std::nullopt;
  }
  if (entry.contains("rotated") && entry["rotated"] == true) {
    *error = where + " is rotated; only unrotated frames can be read";
    return std::nullopt;
  }
  SheetCell cell;
  cell.name = std::move(name);
  const Json& frame = entry["frame"];
  // Each number is read only if the one before it succeeded, so *error keeps the first failure and
  // testing h alone covers all four.
  const auto x = Number(frame, "x", where, error);
  const auto y = x ? Number(frame, "y", where, error) : std::nullopt;
  const auto w = y ? Number(frame, "w", where, error) : std::nullopt;
  const auto h = w ? Number(frame, "h", where, error) : std::nullopt;
  if (!h) return std::nullopt;
  cell.x = *x;
  cell.y = *y;
  cell.w = *w;
  cell.h = *h;
  // Only the position is taken from here; the cell's size is the "frame" rectangle's. Without this
  // field left and top keep their defaults.
  if (const auto source = entry.find("spriteSourceSize"); source != entry.end()) {
    if (!source->is_object()) {
      *error = where + ": \"spriteSourceSize\" is not an object";
      return std::nullopt;
    }
    const auto left = Number(*source, "x", where, error);
    const auto top = left ? Number(*source, "y", where, error) : std::nullopt;
    if (!top) return std::nullopt;
    cell.left = *left;
    cell.top = *top;
  }
  // A missing or non-object "sourceSize" is passed over, but an object must hold both numbers.
  if (const auto source = entry.find("sourceSize"); source != entry.end() && source->is_object()) {
    const auto whole_w = Number(*source, "w", where, error);
    const auto whole_h = whole_w ? Number(*source, "h", where, error) : std::nullopt;
    if (!whole_h) return std::nullopt;
    cell.source_w = *whole_w;
    cell.source_h = *whole_h;
  }
  return cell;
}

std::optional<std::string> Text(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::optional<SheetData> ParseSheetData(std::string_view text, std::string* error) {
  // The last argument turns off exceptions, so malformed text comes back as a discarded value.
  const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    *error = "not JSON data of a sprite sheet";
    return std::nullopt;
  }
  const auto frames = document.find("frames");
  if (frames == document.end() || !(frames->is_array() || frames->is_object())) {
    *error = "the data has no \"frames\" array or object";
    return std::nullopt;
  }
  SheetData data;
  std::size_t number = 0;
  // Json is the ordered kind, so frames given as an object keep the file's order; sorted keys
  // would put "10" before "2". An empty "frames" gives no cells and is no error.
  for (auto entry = frames->begin(); entry != frames->end(); ++entry, ++number) {
    // key() is valid only for object members. Array entries start with their index as name, so an
    // unnamed third entry is called "2".
    std::string name = frames->is_object() ? entry.key() : std::to_string(number);
    if (frames->is_array()) {
      if (const auto filename = entry->is_object() ? Text(*entry, "filename") : std::nullopt) {
        name = *filename;
      }
    }
    std::optional<SheetCell> cell = ReadCell(*entry, std::move(name), error);
    if (!cell) return std::nullopt;
    data.frames.push_back(std::move(*cell));
  }
  if (const auto meta = document.find("meta"); meta != document.end() && meta->is_object()) {
    data.image = Text(*meta, "image");
    data.app = Text(*meta, "app");
    if (const auto title = Text(*meta, "title")) data.title = Utf8ToCp437(*title);
    if (const auto scale = meta->find("scale"); scale != meta->end()) {
      std::optional<int> value;
      if (scale->is_number_integer()) {
        const std::int64_t given = scale->get<std::int64_t>();
        if (given >= 1 && given <= kLargestScale) value = static_cast<int>(given);
      } else if (scale->is_string()) {
        const std::string word = scale->get<std::string>();
        int given = 0;
        // from_chars stops at the first character that doesn't fit, so the end must be checked as
        // well: "2" is taken, "2x" and "1.5" are not. An empty or overflowing word sets ec.
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), given);
        if (ec == std::errc{} && end == word.data() + word.size() && given >= 1 &&
            given <= kLargestScale) {
          value = given;
        }
      }
      // Still empty for a value out of range and for any other JSON type, such as 1.0 or null. A
      // "meta" without a scale never gets here and keeps the default.
      if (!value) {
        *error = "meta \"scale\" is " + scale->dump() + ", not a whole number from 1 to 32";
        return std::nullopt;
      }
      data.scale = *value;
    }
  }
  return data;
}

}  // namespace brixo::interop
