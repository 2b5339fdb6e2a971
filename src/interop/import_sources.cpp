/*
 * Turns the bytes of a PNG or GIF, or a decoded sheet with its JSON data, into an ImportInput.
 * ReadImageInput tells the two picture kinds apart by content and follows a separate path for
 * each. ReadSheetInput works on a picture such as DecodeSheetImage gives: it parses the data,
 * settles one scale for the whole sheet, then cuts, shrinks and checks the frames in turn, and
 * hands out slots last. A failure on the way sets *error and gives nothing, so a half-filled input
 * does not reach the caller. No state is kept between calls.
 */
#include "interop/import_sources.h"

#include <algorithm>

#include "interop/code_page.h"
#include "interop/gif_read.h"
#include "interop/options.h"
#include "interop/pack_reading.h"
#include "interop/sheet_read.h"

namespace brixo::interop {

namespace {

// Whether a w x h picture fits the frame at (left, top); *error names why not.
bool Fits(int w, int h, int left, int top, const std::string& what, std::string* error) {
  // Touching the edge is allowed: 9 pixels at left 90 end at 99 and fit, 10 do not. The right and
  // bottom edges alone are tested, so a negative position has to be turned away before this call.
  if (left + w <= format::kFrameSide && top + h <= format::kFrameSide) return true;
  *error = what + " is " + std::to_string(w) + " x " + std::to_string(h) + " at (" +
           std::to_string(left) + ", " + std::to_string(top) +
           "), which reaches outside the 99 x 99 frame";
  return false;
}

// Notes on a title that a new pack cannot hold as the file gives it: the
// characters code page 437 lacks, each stored as '?', and those past the 17
// a pack keeps. `text` is the file's UTF-8, `bytes` its code page 437 form,
// which the notes show (as the editor draws it, so no control character).
std::vector<std::string> TitleNotes(std::string_view text, std::string_view bytes) {
  std::vector<std::string> notes;
  const auto marks = [](std::string_view in) { return std::count(in.begin(), in.end(), '?'); };
  // A '?' the title had from the start is no loss, so those are subtracted: "Why? €" has one in
  // the text and two in the bytes, which leaves one character lacking.
  if (const auto lacked = marks(bytes) - marks(text); lacked > 0) {
    notes.push_back("its title \"" + Cp437ToUtf8(bytes) + "\" has " + std::to_string(lacked) +
                    (lacked == 1 ? " character" : " characters") +
                    " that code page 437 lacks: a new pack takes each as '?'");
  }
  const std::size_t kept = format::kTitleBytes;
  // Trailing blanks do not count: 17 letters and 5 blanks give 17 and no note. For a blank or
  // empty title the search gives npos, and adding 1 wraps it round to 0.
  const std::size_t used = bytes.find_last_not_of(' ') + 1;  // 0 when all blank
  if (used > kept) {
    notes.push_back("its title is " + std::to_string(used) +
                    " characters long: a new pack takes the first " + std::to_string(kept) +
                    " (\"" + Cp437ToUtf8(bytes.substr(0, kept)) + "\")");
  }
  return notes;
}

// The rectangle (x, y, w, h) of `sheet` as a picture of its own.
Picture Cut(const Picture& sheet, const SheetCell& cell) {
  // The rectangle must lie inside the sheet: the rows are copied by iterator with no check here,
  // so ReadSheetInput tests it first. The sheet's offset and title are not carried over.
  Picture out;
  out.width = cell.w;
  out.height = cell.h;
  out.indexed = sheet.indexed;
  out.palette = sheet.palette;
  for (int y = cell.y; y < cell.y + cell.h; ++y) {
    // Index of the row's first pixel: in a sheet 300 wide, a cell at x 100 has its row y 2 start
    // at 2 * 300 + 100 = 700.
    const std::size_t row = static_cast<std::size_t>(y) * sheet.width + cell.x;
    out.rgba.insert(out.rgba.end(), sheet.rgba.begin() + row, sheet.rgba.begin() + row + cell.w);
    if (sheet.indexed) {
      out.indices.insert(out.indices.end(), sheet.indices.begin() + row,
                         sheet.indices.begin() + row + cell.w);
    }
  }
  return out;
}

// The picture made `factor` times smaller, each factor x factor block of it
// one pixel; nothing, with *error set, when a block holds more than one
// colour or index (the picture was not simply enlarged).
std::optional<Picture> Shrink(const Picture& big, int factor, const std::string& what,
                              std::string* error) {
  // The divisions drop a remainder, so the caller must pass sides that are multiples of factor.
  // With factor 2 a 198 x 198 picture becomes 99 x 99, and its pixel (3, 1) comes from the block
  // whose corner is (6, 2), at index 2 * 198 + 6 = 402.
  Picture small;
  small.width = big.width / factor;
  small.height = big.height / factor;
  small.indexed = big.indexed;
  small.palette = big.palette;
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) {
      const std::size_t corner =
          static_cast<std::size_t>(y * factor) * big.width + static_cast<std::size_t>(x * factor);
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) {
          const std::size_t at = corner + static_cast<std::size_t>(dy) * big.width + dx;
          // Every pixel of a block is held against its top left one. Indices are compared as well
          // as colours because two palette entries can hold the same colour, and keeping one index
          // would then lose the other.
          if (big.rgba[at] != big.rgba[corner] ||
              (big.indexed && big.indices[at] != big.indices[corner])) {
            *error = what + " is not made of whole " + std::to_string(factor) + " x " +
                     std::to_string(factor) + " blocks of one colour (the block at (" +
                     std::to_string(x * factor) + ", " + std::to_string(y * factor) +
                     ") is not), so it cannot be made " + std::to_string(factor) + " times smaller";
            return std::nullopt;
          }
        }
      }
      small.rgba.push_back(big.rgba[corner]);
      if (big.indexed) small.indices.push_back(big.indices[corner]);
    }
  }
  return small;
}

// How many times the sheet's frames are enlarged: its meta.scale, else the
// factor a sourceSize larger than the frame shows. Nothing, with *error set,
// for a sourceSize that is larger than a frame but no whole multiple of it.
std::optional<int> SheetFactor(const SheetData& data, std::string* error) {
  // A stated scale above 1 is taken without a look at any sourceSize.
  if (data.scale > 1) return data.scale;
  // The first frame with a sourceSize larger than 99 settles the factor for the whole sheet;
  // frames without one, or with one that fits, are passed over. 198 x 198 gives 2, while 198 x 99
  // (not square) and 150 x 150 (remainder 51) are refused.
  for (const SheetCell& cell : data.frames) {
    if (!cell.source_w || !cell.source_h) continue;
    const int w = *cell.source_w;
    const int h = *cell.source_h;
    if (w <= format::kFrameSide && h <= format::kFrameSide) continue;
    if (w != h || w % format::kFrameSide != 0) {
      *error = "frame \"" + cell.name + "\" comes from a " + std::to_string(w) + " x " +
               std::to_string(h) +
               " frame (its sourceSize), larger than 99 x 99 and not an enlarged one";
      return std::nullopt;
    }
    return w / format::kFrameSide;
  }
  return 1;
}

// The slot a frame of the editor's own sheet names: "STEM N" with N from 1 to 32.
std::optional<int> SlotOfSheetName(std::string_view name) {
  // The last blank is the one that counts, so the stem may hold blanks itself: "MY PACK 12" gives
  // 12.
  const auto blank = name.find_last_of(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view digits = name.substr(blank + 1);
  // ParseNumber would read "05" as 5, so a leading zero has to be refused here.
  if (digits.empty() || digits[0] == '0') return std::nullopt;
  return ParseNumber(digits, 1, format::kSlotCount);
}

// What happens to a GIF's delays, in one sentence.
std::string DelayNote(const std::vector<int>& delays) {
  // Both iterators are dereferenced below, so delays must hold at least one value.
  const auto [low, high] = std::minmax_element(delays.begin(), delays.end());
  const std::string range =
      *low == *high ? std::to_string(*low) : std::to_string(*low) + " to " + std::to_string(*high);
  // The editor's Delay counts refreshes of its 60 Hz display.
  const int refreshes = (*low * 60 + 50) / 100;
  return "the frames' delays (" + range +
         " hundredths of a second) are not kept: a pack holds no delays; the editor plays "
         "every frame for its Delay setting (Delay " +
         std::to_string(refreshes) + " is " + std::to_string(*low) + " hundredths)";
}

}  // namespace

std::optional<ImportInput> ReadImageInput(std::span<const std::uint8_t> bytes, std::string* error) {
  ImportInput input;
  if (LooksLikeGif(bytes)) {
    // The frames go to (0, 0) and the decoder is given the frame's own sides as limits, so this
    // path leaves the size check to DecodeGif and does not call Fits.
    std::optional<GifReading> gif = DecodeGif(bytes, format::kFrameSide, format::kFrameSide, error);
    if (!gif) return std::nullopt;
    for (Picture& frame : gif->frames)
      input.frames.push_back({std::move(frame), 0, 0, std::nullopt});
    input.notes.push_back(DelayNote(gif->delays_hundredths));
    input.animation = true;
    return input;
  }
  std::optional<Picture> picture =
      DecodePngPicture(bytes, format::kFrameSide, format::kFrameSide, format::kFrameCells, error);
  if (!picture) return std::nullopt;
  Placed placed{std::move(*picture), 0, 0, std::nullopt};
  if (placed.picture.offset) {
    placed.left = (*placed.picture.offset)[0];
    placed.top = (*placed.picture.offset)[1];
    // This has to come before Fits, which adds position and size: 20 pixels at left -5 sum to 15
    // and would pass.
    if (placed.left < 0 || placed.top < 0) {
      *error = "its oFFs position (" + std::to_string(placed.left) + ", " +
               std::to_string(placed.top) + ") lies outside the frame";
      return std::nullopt;
    }
  }
  if (!Fits(placed.picture.width, placed.picture.height, placed.left, placed.top, "the image",
            error)) {
    return std::nullopt;
  }
  if (placed.picture.title) {
    // The title is kept at full length here; the notes announce the cut but do not make it.
    // TitleNotes also needs the UTF-8 form, to tell a real '?' from a replaced character.
    input.title = Utf8ToCp437(*placed.picture.title);
    for (std::string& note : TitleNotes(*placed.picture.title, *input.title)) {
      input.notes.push_back(std::move(note));
    }
  }
  // A reference into placed, so its uses must stay above the move into input.frames at the end.
  const Picture& picture_read = placed.picture;
  // A picture that fills the frame has just one possible place, so it needs no note.
  if (!picture_read.offset &&
      (picture_read.width < format::kFrameSide || picture_read.height < format::kFrameSide)) {
    input.notes.push_back("it gives no place in the frame (no oFFs or caNv chunk): its " +
                          std::to_string(picture_read.width) + " x " +
                          std::to_string(picture_read.height) +
                          " pixels were placed at the frame's top left corner");
  }
  const int frames = picture_read.animation_frames;
  // When the still image is the animation's first frame, a one-frame animation loses nothing and
  // gets no note. When it stands apart, even a single frame is left out, hence the test against 0
  // in the other branch.
  if (frames > 1 && picture_read.still_is_first_frame) {
    input.notes.push_back("an animated PNG of " + std::to_string(frames) +
                          " frames: only its still image was imported, the other frames were "
                          "left out (a GIF of the animation imports every frame)");
  } else if (frames > 0 && !picture_read.still_is_first_frame) {
    input.notes.push_back(
        "an animated PNG whose still image is not part of its animation: only the still image "
        "was imported, the animation's " +
        std::to_string(frames) + (frames == 1 ? " frame was" : " frames were") +
        " left out (a GIF of the animation imports every frame)");
  }
  input.frames.push_back(std::move(placed));
  return input;
}

std::optional<int> SlotOfPictureName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  constexpr std::string_view kExtension = ".png";
  // Something must stand before the extension, or stem[0] below would read from an empty view.
  if (base.size() <= kExtension.size()) return std::nullopt;
  const std::string_view stem = base.substr(0, base.size() - kExtension.size());
  std::string extension(base.substr(stem.size()));
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension != kExtension || stem[0] == '0') return std::nullopt;
  // "out/7.PNG" gives 7; "07.png", "33.png" and "a7.png" give nothing.
  return ParseNumber(stem, 1, format::kSlotCount);
}

std::optional<Picture> DecodeSheetImage(std::span<const std::uint8_t> bytes, std::string* error) {
  // The two limits work together: a long strip may reach 16384 on one side, but 9 * 32 * 99 * 99 =
  // 2822688 pixels in all stop a square sheet at 1680 a side.
  return DecodePngPicture(bytes, kLargestSheetSide, kLargestSheetSide, kLargestSheetPixels, error);
}

std::optional<ImportInput> ReadSheetInput(const Picture& sheet, std::string_view data,
                                          std::string* error) {
  std::optional<SheetData> sheet_data = ParseSheetData(data, error);
  if (!sheet_data) return std::nullopt;
  const std::size_t count = sheet_data->frames.size();
  if (count == 0 || count > static_cast<std::size_t>(format::kSlotCount)) {
    *error = "the data names " + std::to_string(count) + " frames; a pack holds 1 to 32";
    return std::nullopt;
  }
  const std::optional<int> factor = SheetFactor(*sheet_data, error);
  if (!factor) return std::nullopt;
  ImportInput input;
  input.title = sheet_data->title;
  if (input.title) {
    // This title is already in code page 437, so its UTF-8 form is made from the same bytes: no
    // character counts as lacking, and the length is what can bring a note.
    for (std::string& note : TitleNotes(Cp437ToUtf8(*input.title), *input.title)) {
      input.notes.push_back(std::move(note));
    }
  }
  for (const SheetCell& cell : sheet_data->frames) {
    const std::string what = "frame \"" + cell.name + "\"";
    // Must precede Cut, which reads the rectangle unchecked. A cell may end exactly at the sheet's
    // edge.
    if (cell.x + cell.w > sheet.width || cell.y + cell.h > sheet.height) {
      *error = what + " lies outside the " + std::to_string(sheet.width) + " x " +
               std::to_string(sheet.height) + " sheet";
      return std::nullopt;
    }
    Placed placed{Cut(sheet, cell), cell.left, cell.top, std::nullopt};
    if (*factor > 1) {
      const int f = *factor;
      // The size must divide evenly for Shrink to see whole blocks, and the place so that the
      // divisions below lose nothing. At scale 2 a 40 x 60 cell placed at (10, 8) becomes 20 x 30
      // at (5, 4); a left of 7 is refused.
      if (cell.w % f != 0 || cell.h % f != 0 || cell.left % f != 0 || cell.top % f != 0) {
        *error = what + ": its size and place are not whole multiples of the sheet's scale " +
                 std::to_string(f);
        return std::nullopt;
      }
      std::optional<Picture> small = Shrink(placed.picture, f, what, error);
      if (!small) return std::nullopt;
      placed = {std::move(*small), cell.left / f, cell.top / f, std::nullopt};
    }
    // Tested after the shrinking, since an enlarged frame may well be larger than 99 x 99 before
    // it.
    if (!Fits(placed.picture.width, placed.picture.height, placed.left, placed.top, what, error)) {
      return std::nullopt;
    }
    input.frames.push_back(std::move(placed));
  }
  input.scale = *factor;
  input.sheet_image = sheet_data->image;
  // The editor's own sheet names each frame's slot; another tool's fills
  // consecutive slots.
  std::vector<bool> named(format::kSlotCount + 1, false);
  bool all_named = sheet_data->app == "brixo";
  for (const SheetCell& cell : sheet_data->frames) {
    const std::optional<int> slot = SlotOfSheetName(cell.name);
    // Stays true while every frame so far names a slot not seen before. The order of the tests
    // matters: *slot is read only once slot is known to hold a value. Slots count from 1, which is
    // why named has one element more than there are slots.
    all_named = all_named && slot && !named[static_cast<std::size_t>(*slot)];
    if (slot) named[static_cast<std::size_t>(*slot)] = true;
  }
  // All or nothing: "A 1", "A 2", "A 2" leaves all three frames without a slot. The loop above
  // added one frame per cell in the same order, so index i means the same frame in both lists.
  if (all_named) {
    for (std::size_t i = 0; i < input.frames.size(); ++i) {
      input.frames[i].slot = SlotOfSheetName(sheet_data->frames[i].name);
    }
  }
  return input;
}

}  // namespace brixo::interop
