/*
 * Parses a GIF held in memory in one forward pass. ReadGif moves a Cursor over the bytes, asking
 * Has before it reads; SubBlocks joins the pieces of an extension or an image, and DecodeLzw turns
 * the joined image data into palette indices. A delay from a control extension is held until the
 * next image takes it. Success comes only at the trailer byte; the other ways out set *error and
 * return nothing.
 */
#include "gif_reader.h"

#include <cstddef>

namespace brixo::test {

namespace {

class Cursor {
 public:
  explicit Cursor(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool Has(std::size_t n) const { return at_ + n <= bytes_.size(); }
  // Does no bounds check of its own, so a caller asks Has for the bytes first. Word takes two
  // bytes, low one first.
  std::uint8_t Byte() { return bytes_[at_++]; }
  int Word() {
    const int low = Byte();
    return low | (Byte() << 8);
  }
  // The data of a run of sub-blocks, up to the terminator; false if cut short.
  bool SubBlocks(std::vector<std::uint8_t>* data) {
    for (;;) {
      if (!Has(1)) return false;
      const std::size_t size = Byte();
      if (size == 0) return true;
      if (!Has(size)) return false;
      for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = Byte();
        if (data != nullptr) data->push_back(b);
      }
    }
  }

 private:
  // A reference, not a copy: the vector must outlive the cursor.
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

// Variable-width LZW as GIF uses it, codes packed from the low bit up.
bool DecodeLzw(const std::vector<std::uint8_t>& data, int min_code_size, std::size_t pixels,
               std::vector<std::uint8_t>* out) {
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  std::vector<std::vector<std::uint8_t>> table;
  auto reset = [&] {
    // Two empty places after the literals stand for the clear and end codes, so the first learned
    // entry gets number clear + 2. With a code size of 2 that is 6.
    table.assign(static_cast<std::size_t>(clear + 2), {});
    for (int i = 0; i < clear; ++i)
      table[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i)};
  };
  reset();
  int width = min_code_size + 1;
  std::size_t bit = 0;
  int previous = -1;
  while (bit + static_cast<std::size_t>(width) <= data.size() * 8) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) {
      if ((data[bit / 8] >> (bit % 8)) & 1) code |= 1 << i;
    }
    // After a clear there is no previous code, so the next code only outputs its entry and adds
    // nothing to the table.
    if (code == clear) {
      reset();
      width = min_code_size + 1;
      previous = -1;
      continue;
    }
    if (code == end) break;
    std::vector<std::uint8_t> entry;
    if (code < static_cast<int>(table.size())) {
      entry = table[static_cast<std::size_t>(code)];
      // The decoder learns one code late: the new entry is the previous string plus the first
      // index of the current one.
      if (previous >= 0) {
        std::vector<std::uint8_t> added = table[static_cast<std::size_t>(previous)];
        added.push_back(entry[0]);
        table.push_back(std::move(added));
      }
    } else if (code == static_cast<int>(table.size()) && previous >= 0) {
      // The code names the entry about to be made, so its string must be the previous one plus its
      // own first index. If the previous string is {1}, this gives {1, 1}.
      entry = table[static_cast<std::size_t>(previous)];
      entry.push_back(entry[0]);
      table.push_back(entry);
    } else {
      return false;
    }
    out->insert(out->end(), entry.begin(), entry.end());
    previous = code;
    // Codes widen as soon as the table fills the current width. With a code size of 2, codes start
    // at 3 bits, and the entry that brings the table to 8 makes the next code 4 bits; 12 bits is
    // the limit.
    if (static_cast<int>(table.size()) == (1 << width) && width < 12) ++width;
  }
  return out->size() == pixels;
}

}  // namespace

std::optional<GifFile> ReadGif(const std::vector<std::uint8_t>& bytes, std::string* error) {
  GifFile gif;
  Cursor in(bytes);
  // 6 bytes of signature, two 2-byte sizes, then the packed, background and aspect bytes.
  if (!in.Has(13)) {
    *error = "shorter than a GIF header";
    return std::nullopt;
  }
  for (int i = 0; i < 6; ++i) gif.signature.push_back(static_cast<char>(in.Byte()));
  gif.width = in.Word();
  gif.height = in.Word();
  const std::uint8_t packed = in.Byte();
  in.Byte();  // background
  in.Byte();  // aspect
  if (packed & 0x80) {
    // The low three bits give the table size as a power of two: 0 means 2 entries, 7 means 256
    // entries or 768 bytes.
    const std::size_t entries = std::size_t{1} << ((packed & 7) + 1);
    if (!in.Has(3 * entries)) {
      *error = "global colour table cut short";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < 3 * entries; ++i) gif.global_table.push_back(in.Byte());
  }
  int pending_delay = -1;
  while (in.Has(1)) {
    const std::uint8_t introducer = in.Byte();
    if (introducer == 0x3B) return gif;  // trailer
    if (introducer == 0x21) {
      if (!in.Has(1)) break;
      const std::uint8_t label = in.Byte();
      std::vector<std::uint8_t> data;
      if (!in.SubBlocks(&data)) break;
      // The first data byte holds flags, so the delay is in bytes 1 and 2, low byte first.
      if (label == 0xF9 && data.size() >= 4) pending_delay = data[1] | (data[2] << 8);
      // SubBlocks has joined the 11-byte name with the block after it, so the block's id is at 11
      // and the count at 12 and 13.
      if (label == 0xFF && data.size() >= 14 &&
          std::string(data.begin(), data.begin() + 11) == "NETSCAPE2.0" && data[11] == 1) {
        gif.loop_count = data[12] | (data[13] << 8);
      }
      continue;
    }
    // The breaks of this loop, for an unknown introducer as for short data, lead to the one error
    // after it.
    if (introducer != 0x2C || !in.Has(10)) break;
    GifFrame frame;
    frame.left = in.Word();
    frame.top = in.Word();
    frame.width = in.Word();
    frame.height = in.Word();
    const std::uint8_t flags = in.Byte();
    frame.has_local_table = (flags & 0x80) != 0;
    if (frame.has_local_table) {
      const std::size_t entries = std::size_t{1} << ((flags & 7) + 1);
      if (!in.Has(3 * entries)) break;
      // Skipped, not stored; the cursor must still pass the table to reach the image data.
      for (std::size_t i = 0; i < 3 * entries; ++i) in.Byte();
    }
    if ((flags & 0x40) != 0) {
      *error = "interlaced frames are not read here";
      return std::nullopt;
    }
    if (!in.Has(1)) break;
    const int min_code_size = in.Byte();
    std::vector<std::uint8_t> data;
    if (!in.SubBlocks(&data)) break;
    const auto pixels = static_cast<std::size_t>(frame.width) * frame.height;
    if (!DecodeLzw(data, min_code_size, pixels, &frame.pixels)) {
      *error = "frame " + std::to_string(gif.frames.size() + 1) + ": bad LZW data";
      return std::nullopt;
    }
    frame.delay_hundredths = pending_delay;
    // A delay belongs to one image only; without this reset a later frame with no control
    // extension would inherit it.
    pending_delay = -1;
    gif.frames.push_back(std::move(frame));
  }
  *error = "the file ends without its trailer";
  return std::nullopt;
}

}  // namespace brixo::test
