#include "interop/gif_read.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

namespace brixo::interop {

namespace {

constexpr std::uint8_t kOpaque = 255;
constexpr int kGifEntries = 256;  // a colour table's most entries, and a pixel's values

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

// giflib's read callback. It hands over at most what is left and returns that count, so a file cut
// short shows up as a short read: with 10 bytes left, a request for 16 returns 10 and the next
// returns 0. As position never passes the end, the subtraction below cannot wrap.
int OnRead(GifFileType* gif, GifByteType* data, int size) {
  auto* source = static_cast<Source*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(size, 0)),
                                 source->bytes.size() - source->position);
  std::memcpy(data, source->bytes.data() + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

// Closes the GIF on every return path of DecodeGif. The close error is dropped, as the result is
// already decided by then.
struct Closer {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

std::string Damaged(int code) {
  // giflib returns null for a code it does not know, and a std::string must not be built from
  // null.
  const char* text = GifErrorString(code);
  return "damaged GIF: " + std::string(text != nullptr ? text : "unknown error");
}

// The frame's rows in top-to-bottom order; interlaced frames come in four passes.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> order;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  // For height 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. The n-th line decoded
  // belongs on the n-th row listed.
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

// The whole-screen state a frame is drawn onto.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<Rgba> rgba;
  std::vector<std::uint8_t> indices;         // the entry of the table each pixel was drawn with
  std::vector<std::uint8_t> merged_indices;  // the same colour's entry in the merged table
};

// A colour table's entries.
using Table = std::vector<std::array<std::uint8_t, 3>>;

Table EntriesOf(const ColorMapObject& map) {
  Table table;
  for (int i = 0; i < map.ColorCount; ++i) {
    table.push_back({map.Colors[i].Red, map.Colors[i].Green, map.Colors[i].Blue});
  }
  return table;
}

// The colour tables the frames were drawn with: one table, when every frame
// used the same entries (the global table, or local tables equal to it or to
// each other), else none. Besides, one table merged from them: the global
// table (else the first table seen), then each other colour a frame draws,
// while there is room. Pillow writes each later frame with a local table of
// just the colours it uses, in an order of its own.
struct Tables {
  std::optional<Table> shared;
  bool mixed = false;
  Table merged;
  bool merged_whole = true;  // false once a drawn colour found no room in `merged`

  // Takes the table the next frame is drawn with.
  void Saw(const ColorMapObject& map) {
    Table table = EntriesOf(map);
    if (!shared) {
      shared = table;
      if (merged.empty()) merged = std::move(table);
    } else if (*shared != table) {
      mixed = true;
    }
  }

  // The merged table's entry for entry `index` of the table a frame is drawn
  // with: the same entry where it holds the colour (equal tables keep their
  // indices), else the first of that colour, else a new one; 0 when full.
  std::uint8_t Merge(const std::array<std::uint8_t, 3>& colour, int index) {
    if (index < static_cast<int>(merged.size()) &&
        merged[static_cast<std::size_t>(index)] == colour) {
      return static_cast<std::uint8_t>(index);
    }
    const auto found = std::find(merged.begin(), merged.end(), colour);
    if (found != merged.end()) return static_cast<std::uint8_t>(found - merged.begin());
    if (merged.size() >= static_cast<std::size_t>(kGifEntries)) {
      merged_whole = false;
      return 0;
    }
    merged.push_back(colour);
    return static_cast<std::uint8_t>(merged.size() - 1);
  }
};

// Reads one image record's descriptor and draws the image onto the canvas,
// clipped to it as browsers clip a frame that reaches past a logical screen;
// false on an error.
bool DrawImage(GifFileType* gif, const GraphicsControlBlock& control, Canvas& canvas,
               Tables& tables, std::string* error) {
  const GifImageDesc& desc = gif->Image;
  if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) {
    *error = "damaged GIF: a frame of no size or outside the screen";
    return false;
  }
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  if (map == nullptr) {
    *error = "damaged GIF: a frame has no colour table";
    return false;
  }
  tables.Saw(*map);
  // Each entry's place in the merged table, found when a pixel first draws it.
  std::array<std::optional<std::uint8_t>, kGifEntries> merged_entry{};
  std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
  for (int y : RowOrder(desc.Height, desc.Interlace)) {
    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
      *error = Damaged(gif->Error);
      return false;
    }
    if (desc.Top + y >= canvas.height) continue;
    for (int x = 0; x < desc.Width && desc.Left + x < canvas.width; ++x) {
      const int index = line[static_cast<std::size_t>(x)];
      if (index == control.TransparentColor) continue;
      const std::size_t at = static_cast<std::size_t>(desc.Top + y) * canvas.width + desc.Left + x;
      const GifColorType colour =
          index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
      canvas.rgba[at] = {colour.Red, colour.Green, colour.Blue, kOpaque};
      canvas.indices[at] = static_cast<std::uint8_t>(index);
      std::optional<std::uint8_t>& merged = merged_entry[static_cast<std::size_t>(index)];
      if (!merged) merged = tables.Merge({colour.Red, colour.Green, colour.Blue}, index);
      canvas.merged_indices[at] = *merged;
    }
  }
  return true;
}

void Dispose(const GraphicsControlBlock& control, const GifImageDesc& desc, const Canvas& before,
             Canvas& canvas) {
  if (control.DisposalMode == DISPOSE_PREVIOUS) {
    canvas = before;
  } else if (control.DisposalMode == DISPOSE_BACKGROUND) {
    for (int y = desc.Top; y < std::min(desc.Top + desc.Height, canvas.height); ++y) {
      for (int x = desc.Left; x < std::min(desc.Left + desc.Width, canvas.width); ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * canvas.width + x;
        canvas.rgba[at] = {0, 0, 0, 0};
        canvas.indices[at] = 0;
        canvas.merged_indices[at] = 0;
      }
    }
  }
}

// Reads an extension; a Graphic Control Extension goes into *control.
bool ReadExtension(GifFileType* gif, GraphicsControlBlock* control, std::string* error) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
    *error = Damaged(gif->Error);
    return false;
  }
  // The first byte of a block is its length and the data follow it, hence block[0] and block + 1.
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
      DGifExtensionToGCB(block[0], block + 1, control) == GIF_ERROR) {
    *error = "damaged GIF: a broken control extension";
    return false;
  }
  // The remaining sub-blocks are read even for extensions of no interest; otherwise the next
  // record type would be read from the middle of this one.
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
      *error = Damaged(gif->Error);
      return false;
    }
  }
  return true;
}

// A zeroed block alone would make index 0 see-through, so "no transparent index" has to be set
// explicitly. The delay stays 0.
GraphicsControlBlock NoControl() {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSAL_UNSPECIFIED;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  return control;
}

}  // namespace

bool LooksLikeGif(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0;
}

std::optional<GifReading> DecodeGif(std::span<const std::uint8_t> bytes, int max_width,
                                    int max_height, std::string* error) {
  if (!LooksLikeGif(bytes)) {
    *error = "not a GIF file";
    return std::nullopt;
  }
  Source source{bytes};
  int code = 0;
  std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&source, OnRead, &code));
  if (!gif) {
    *error = Damaged(code);
    return std::nullopt;
  }
  GifReading reading;
  reading.width = gif->SWidth;
  reading.height = gif->SHeight;
  // A 0 x 0 screen (as some encoders leave it) takes the first frame's size
  // and place, as viewers show it.
  const bool sized_by_frame = reading.width == 0 && reading.height == 0;
  Canvas canvas;
  // Sizes the canvas once its size is known; false, *error set, when too large.
  const auto make_canvas = [&]() {
    if (reading.width <= 0 || reading.height <= 0 || reading.width > max_width ||
        reading.height > max_height) {
      *error =
          "the animation is " + std::to_string(reading.width) + " x " +
          std::to_string(reading.height) + ", " +
          (reading.width <= 0 || reading.height <= 0
               ? std::string("an empty screen")
               : "larger than " + std::to_string(max_width) + " x " + std::to_string(max_height));
      return false;
    }
    canvas.width = reading.width;
    canvas.height = reading.height;
    canvas.rgba.assign(static_cast<std::size_t>(reading.width) * reading.height, Rgba{});
    canvas.indices.assign(canvas.rgba.size(), 0);
    canvas.merged_indices.assign(canvas.rgba.size(), 0);
    return true;
  };
  if (!sized_by_frame && !make_canvas()) return std::nullopt;
  GraphicsControlBlock control = NoControl();
  Tables tables;
  if (gif->SColorMap != nullptr) tables.merged = EntriesOf(*gif->SColorMap);
  std::vector<std::vector<std::uint8_t>> merged_indices;  // one per frame
  for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
      *error = Damaged(gif->Error);
      return std::nullopt;
    }
    if (type == EXTENSION_RECORD_TYPE && !ReadExtension(gif.get(), &control, error)) {
      return std::nullopt;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (reading.frames.size() >= static_cast<std::size_t>(kMostGifFrames)) {
      *error = "the animation has more than " + std::to_string(kMostGifFrames) + " frames";
      return std::nullopt;
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
      *error = Damaged(gif->Error);
      return std::nullopt;
    }
    if (canvas.rgba.empty()) {
      const long right = static_cast<long>(gif->Image.Left) + gif->Image.Width;
      const long bottom = static_cast<long>(gif->Image.Top) + gif->Image.Height;
      reading.width = static_cast<int>(std::clamp(right, 0L, 65535L));
      reading.height = static_cast<int>(std::clamp(bottom, 0L, 65535L));
      if (!make_canvas()) return std::nullopt;
    }
    const Canvas before = control.DisposalMode == DISPOSE_PREVIOUS ? canvas : Canvas{};
    if (!DrawImage(gif.get(), control, canvas, tables, error)) return std::nullopt;
    Picture frame;
    frame.width = canvas.width;
    frame.height = canvas.height;
    frame.rgba = canvas.rgba;
    frame.indices = canvas.indices;
    reading.frames.push_back(std::move(frame));
    merged_indices.push_back(canvas.merged_indices);
    reading.delays_hundredths.push_back(control.DelayTime);
    Dispose(control, gif->Image, before, canvas);
    control = NoControl();
  }
  if (reading.frames.empty()) {
    *error = "the GIF holds no frame";
    return std::nullopt;
  }
  const bool one_table = !tables.mixed && tables.shared.has_value();
  const bool merged = !one_table && tables.merged_whole;
  const bool indexed = one_table || merged;
  const Table table = one_table ? *tables.shared : (merged ? tables.merged : Table{});
  for (std::size_t f = 0; f < reading.frames.size(); ++f) {
    Picture& frame = reading.frames[f];
    frame.indexed = indexed;
    frame.palette = table;
    if (merged) frame.indices = std::move(merged_indices[f]);
    if (!indexed) frame.indices.clear();
  }
  return reading;
}

}  // namespace brixo::interop
