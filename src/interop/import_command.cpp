// brixo import: pictures of other tools (PNG of any colour type, animated
// GIF, sprite sheets with JSON data) become frames of a frame file or a pack.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "fileio/places.h"
#include "interop/colour_match.h"
#include "interop/commands.h"
#include "interop/file_access.h"
#include "interop/fme_model.h"
#include "interop/import_sources.h"
#include "interop/named_files.h"
#include "interop/options.h"
#include "interop/pack_file.h"
#include "interop/palette_formats.h"

namespace brixo::interop {

namespace {

// Drives one import from arguments to written file: RunImport has ReadChoices check the command
// line, ReadInput gathers the pictures into one ImportInput, and then WritePack or WriteFrameFile
// matches colours and writes. ReadChoices and SlotPictures hand their message back through *error
// for the caller to report, whereas the later helpers report their own failure and return nothing
// or an exit code, so callers of those must not report again. Changes are built up in memory and
// the file write comes last, after the checks, which is how a refusal leaves the target as it was.
constexpr std::string_view kCommand = "import";

// The limits appear here as plain text, such as slots 1 to 32, while the code uses
// format::kSlotCount; a change to one needs the other changed with it.
constexpr std::string_view kHelp =
    "Usage: brixo import IMAGE --fme FILE [options]\n"
    "       brixo import IMAGE... --pack N.PAC [--slot N] [options]\n"
    "       brixo import DIR --pack N.PAC [--slot N] [options]\n"
    "       brixo import SHEET.png --data SHEET.json --pack N.PAC [--slot N] [options]\n"
    "Makes pictures frames. IMAGE is a PNG of at most 99 x 99 pixels (indexed, grey,\n"
    "RGB or RGBA; an oFFs position places it in the frame) or an animated GIF, each\n"
    "frame coalesced as a viewer shows it, one slot per frame from --slot N on. A\n"
    "sheet's frames go one slot each, each at its spriteSourceSize position; a sheet\n"
    "exported with --scale N (meta.scale N, or a sourceSize of N x 99) is made N times\n"
    "smaller when every N x N block is of one colour, and refused otherwise.\n"
    "Frames keep their slots: a sheet whose meta.app is \"brixo\" names each frame's\n"
    "slot in its filename (\"NAME N\"), and export --png names each picture N.png; a\n"
    "frame of such a sheet, a picture named N.png and the N.png pictures of a folder\n"
    "DIR go back into slot N when no --slot is given. With --slot N, and for files\n"
    "of other tools, frames fill consecutive slots from N.\n"
    "Colours become indices of the target palette (--palette FILE, else the pack's,\n"
    "else an indexed image's own, else the editor's start-up palette): a colour\n"
    "matches an entry when its 8-bit levels v, made 6-bit as (v * 63 + 127) / 255\n"
    "(as 'brixo palette' converts them), equal the entry's, so a palette's own\n"
    "colours come back as their own entries; the lowest such entry is taken, and\n"
    "an indexed image's index is kept where its entry matches. Other colours are\n"
    "refused, or take the nearest entry with --nearest. A fully see-through\n"
    "pixel becomes index 0 (an empty cell); a partly see-through one is matched by\n"
    "its colour. A bare name is found as the editor finds it.\n"
    "\n"
    "  --fme FILE        write the frame as a new frame file (one picture only)\n"
    "  --pack N.PAC      put the frames into the pack (a new pack when it does not\n"
    "                    exist, taking the title an image or sheet carries); the\n"
    "                    pack is replaced in one step\n"
    "  --slot N          the first slot, 1 to 32, the frames in consecutive slots\n"
    "  --data FILE.json  the sheet's frames (Aseprite json-array or json-hash)\n"
    "  --palette FILE    the target palette (any palette 'brixo palette' reads); a\n"
    "                    pack takes it, and is refused when its frames would use\n"
    "                    entries that a palette of fewer than 256 colours fills black\n"
    "  --pad             write such a pack all the same\n"
    "  --image-palette   the pack takes an indexed image's own palette, indices kept\n"
    "  --keep-indices    an indexed image keeps its indices even where its colours\n"
    "                    differ from the target palette's\n"
    "  --transparent N   a fully see-through pixel becomes index N, not 0\n"
    "  --nearest         a colour the palette lacks takes the nearest entry, by the\n"
    "                    least squared distance in 8-bit red, green and blue (ties\n"
    "                    to the lower index); without it such a colour is refused\n"
    "  --force           replace an existing frame file or used slots; write a pack\n"
    "                    under a name the editor cannot open\n"
    "  --help            show this help\n"
    "\n"
    "A GIF's frame delays are not kept: a pack holds none, the editor plays every\n"
    "frame for its Delay setting. Nothing is written when anything is refused.\n"
    "Files only: '-' is refused as a name, not taken as standard input or output\n"
    "(./- names a file called -).\n"
    "Exit status: 0 done, 1 a failure reported on stderr, 2 a usage error.\n";

// The first list holds the options whose value is read with Value(), the second the bare switches
// asked about with Has(); a new option has to go into the list that fits how ReadChoices uses it.
const OptionTable kOptions{{"--fme", "--pack", "--slot", "--data", "--palette", "--transparent"},
                           {"--image-palette", "--keep-indices", "--nearest", "--force", "--pad"}};

// A title as the pack stores it: 17 bytes, padded with blanks or cut.
std::string FixedTitle(std::string title) {
  // The length is taken from a default pack's own title, so it follows the pack type instead of
  // repeating the number.
  title.resize(format::Pack{}.title.size(), ' ');
  return title;
}

// The checked command line.
struct ImportChoices {
  std::string image;
  std::optional<std::string> data;
  // Exactly one of `fme` and `pack` is set once ReadChoices succeeds, so code that finds no `pack`
  // may dereference `fme`.
  std::optional<std::string> fme;
  std::optional<std::string> pack;
  // Stays 1 when --slot is absent, so it cannot tell a default from an explicit `--slot 1`; that
  // is what `slot_given` is for.
  int slot = 1;
  std::optional<std::string> palette;
  bool image_palette = false;
  std::vector<std::string> images;  // every operand; `image` is the first
  bool slot_given = false;          // --slot N was given
  MatchRules rules;
  bool force = false;
  bool pad = false;  // a palette of fewer than 256 colours, its filled entries used
};

// Copies the options, then tests their combinations, then parses the two numbers. The first fault
// found becomes the message, so a forbidden combination is reported ahead of a malformed number.
// Nothing is printed here; RunImport turns the message into a usage error.
std::optional<ImportChoices> ReadChoices(const Arguments& args, std::string* error) {
  ImportChoices c;
  const std::size_t given = args.operands().size();
  // Refusing an empty operand list here is what makes images.front() below valid. It also leaves a
  // single operand with --data, which lets ReadInput treat `image` as the sheet.
  if (given == 0 || (given > 1 && (args.Has("--data") || args.Has("--fme")))) {
    *error = "give one IMAGE file (several pictures, or a folder of them, go with --pack)";
    return std::nullopt;
  }
  for (const std::string& operand : args.operands()) c.images.push_back(ResolveName(operand));
  c.image = c.images.front();
  c.slot_given = args.Has("--slot");
  if (const auto data = args.Value("--data")) c.data = ResolveName(*data);
  if (const auto fme = args.Value("--fme")) c.fme = ResolveName(*fme);
  if (const auto pack = args.Value("--pack")) c.pack = ResolveName(*pack);
  if (const auto palette = args.Value("--palette")) c.palette = ResolveName(*palette);
  c.image_palette = args.Has("--image-palette");
  c.rules.keep_indices = args.Has("--keep-indices");
  c.rules.nearest = args.Has("--nearest");
  c.force = args.Has("--force");
  c.pad = args.Has("--pad");
  // Each pair is a message and whether its rule is broken. The conditions are computed while the
  // array is built, before the loop looks at them, so each must be valid whatever the other
  // options are; the order decides which message wins.
  const std::pair<std::string_view, bool> broken[] = {
      {"give either --fme FILE or --pack FILE", c.fme.has_value() == c.pack.has_value()},
      {"a frame file has no slots and no palette: --slot and --image-palette go with --pack",
       c.fme && (args.Has("--slot") || c.image_palette)},
      {"--palette FILE and --image-palette name two palettes; give one",
       c.palette && c.image_palette},
      {"--nearest and --keep-indices exclude each other", c.rules.nearest && c.rules.keep_indices},
      {"--pad goes with --pack and --palette", c.pad && !(c.pack && c.palette)},
      {"--pack needs --slot N: the pictures do not name their slots (as the editor's exports "
       "do)",
       c.pack && !c.slot_given && !c.data &&
           !std::all_of(c.images.begin(), c.images.end(),
                        [](const std::string& image) {
                          // A folder passes without being opened; SlotPictures looks inside it
                          // later. Sheets are exempt from this rule because their slots are known
                          // only after the data file is read, and SlotsOf repeats the test for
                          // them.
                          return SlotOfPictureName(image) ||
                                 std::filesystem::is_directory(fileio::PathOf(image));
                        })},
  };
  for (const auto& [message, is_broken] : broken) {
    if (is_broken) {
      *error = message;
      return std::nullopt;
    }
  }
  if (const auto text = args.Value("--slot")) {
    // ParseNumber gets the allowed range, so an out-of-range number and text that is no number end
    // in the same message.
    const std::optional<int> slot = ParseNumber(*text, 1, format::kSlotCount);
    if (!slot) {
      *error = "--slot needs a slot from 1 to 32, not '" + *text + "'";
      return std::nullopt;
    }
    c.slot = *slot;
  }
  if (const auto text = args.Value("--transparent")) {
    const std::optional<int> index = ParseNumber(*text, 0, 255);
    if (!index) {
      *error = "--transparent needs an index from 0 to 255, not '" + *text + "'";
      return std::nullopt;
    }
    c.rules.transparent = static_cast<std::uint8_t>(*index);
  }
  return c;
}

// The pictures of a folder that the editor's export named for their slots
// (N.png, N from 1 to 32, the extension in any case), in slot order; a
// refusal in *error when it holds none.
std::optional<std::vector<std::string>> SlotPictures(const std::string& folder,
                                                     std::string* error) {
  // The slot comes first in the pair so that sorting goes by number: 2.png comes before 10.png,
  // which sorting by path would reverse.
  std::vector<std::pair<int, std::string>> found;
  std::error_code ec;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(fileio::PathOf(folder), ec)) {
    const std::string path = fileio::TextOf(entry.path());
    if (SlotOfPictureName(path)) found.emplace_back(*SlotOfPictureName(path), path);
  }
  // If the folder cannot be opened the iterator starts at its end and the loop does not run, so
  // `ec` has to be tested before the empty list; otherwise an unreadable folder would be reported
  // as holding no pictures.
  if (ec) {
    *error = ec.message();
    return std::nullopt;
  }
  if (found.empty()) {
    *error = "a folder holds no picture named N.png for a slot N from 1 to 32";
    return std::nullopt;
  }
  // Two files for one slot, such as 1.png and 1.PNG, both stay in the list, ordered by path;
  // SlotsOf notices the duplicate later.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& [slot, path] : found) paths.push_back(std::move(path));
  return paths;
}

// Reads one picture file (PNG or GIF), its slot taken from its name; reports
// a failure.
std::optional<ImportInput> ReadPictureFile(const std::string& path) {
  std::string error;
  const std::optional<std::vector<std::uint8_t>> bytes =
      ReadFileOfAtMost(path, kLargestPictureFileBytes, "a picture", &error);
  std::optional<ImportInput> input;
  // A failed read skips decoding and leaves `input` empty, so read and decode failures share the
  // report below, with `error` holding the message of whichever step failed.
  if (bytes) input = ReadImageInput(*bytes, &error);
  if (!input) {
    ReportFailure(kCommand, path, error);
    return std::nullopt;
  }
  // A file name gives one slot, so it is used only for a single-frame picture. Frames of an
  // animation get no slot from it, and SlotsOf then asks for --slot.
  if (input->frames.size() == 1) input->frames.front().slot = SlotOfPictureName(path);
  for (const std::string& note : input->notes) ReportNote(kCommand, path, note);
  return input;
}

// Whether the picture `named` (a sheet data file's meta.image, relative to
// the data file's folder) is the file `given`.
bool SamePicture(const std::string& data, const std::string& named, const std::string& given) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The name is resolved against the data file's folder, not the working directory: data
  // out/sheet.json naming sheet.png means out/sheet.png. An absolute name replaces the folder, as
  // path's operator/ defines.
  const fs::path path = fileio::PathOf(data).parent_path() / fileio::PathOf(named);
  // equivalent() compares the files themselves, so links to one file match, but it fails when a
  // file is missing. The comparison of normalised paths below then decides, as weakly_canonical
  // accepts paths whose last parts do not exist.
  if (fs::equivalent(path, fileio::PathOf(given), ec)) return true;
  return fs::weakly_canonical(path, ec) == fs::weakly_canonical(fileio::PathOf(given), ec);
}

// Reads the input named on the command line; reports a failure.
std::optional<ImportInput> ReadInput(const ImportChoices& c) {
  std::string error;
  if (!c.data) {
    // Pictures, or folders of the pictures an export of a pack wrote, one
    // after the other.
    std::vector<std::string> paths;
    for (const std::string& image : c.images) {
      // Folders are expanded only for a pack. With --fme a folder is passed on like a file name,
      // and reading it as a picture decides the outcome.
      if (!c.pack || !std::filesystem::is_directory(fileio::PathOf(image))) {
        paths.push_back(image);
        continue;
      }
      std::optional<std::vector<std::string>> inside = SlotPictures(image, &error);
      if (!inside) {
        ReportFailure(kCommand, image, error);
        return std::nullopt;
      }
      paths.insert(paths.end(), inside->begin(), inside->end());
    }
    // Holds a value once the loop ends, because `paths` has at least one entry: ReadChoices
    // refuses an empty operand list and SlotPictures refuses a folder without pictures.
    std::optional<ImportInput> all;
    for (const std::string& path : paths) {
      std::optional<ImportInput> one = ReadPictureFile(path);
      if (!one) return std::nullopt;
      if (!all) {
        all = std::move(one);
        continue;
      }
      // Frames are appended in operand order, which is the order in which SlotsOf hands out
      // consecutive slots. The title is the first one found among the files, and one animation
      // marks the whole input as such. Notes are not merged because ReadPictureFile has already
      // printed them.
      for (Placed& placed : one->frames) all->frames.push_back(std::move(placed));
      if (!all->title) all->title = one->title;
      all->animation = all->animation || one->animation;
    }
    return all;
  }
  const std::optional<std::vector<std::uint8_t>> bytes =
      ReadFileOfAtMost(c.image, kLargestPictureFileBytes, "a picture", &error);
  if (!bytes) {
    ReportFailure(kCommand, c.image, error);
    return std::nullopt;
  }
  std::optional<ImportInput> input;
  {
    // Each step below reports under the file at fault: the image for reading and decoding the
    // picture, the data file for the JSON and for frames that cannot be taken from the sheet.
    const std::optional<Picture> sheet = DecodeSheetImage(*bytes, &error);
    if (!sheet) {
      ReportFailure(kCommand, c.image, error);
      return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> data =
        ReadFileOfAtMost(*c.data, kLargestSheetDataBytes, "a sheet's data", &error);
    if (!data) {
      ReportFailure(kCommand, *c.data, error);
      return std::nullopt;
    }
    // The view borrows the bytes of `data` without copying them, so it must not be used after this
    // block ends.
    const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    input = ReadSheetInput(*sheet, text, &error);
    if (!input) {
      ReportFailure(kCommand, *c.data, error);
      return std::nullopt;
    }
    // A mismatch is a warning, not a refusal: the image given on the command line is used even
    // when the data names another, for instance after a rename.
    if (input->sheet_image && !SamePicture(*c.data, *input->sheet_image, c.image)) {
      ReportNote(kCommand, *c.data,
                 "warning: its meta.image names \"" + *input->sheet_image + "\", not " + c.image +
                     "; the frames are cut from " + c.image + " all the same");
    }
    return input;
  }
}

// The palette an indexed picture carries, as 6-bit levels over `base`.
format::Palette OwnPalette(const Picture& picture, const format::Palette& base) {
  // Entries past the end of the picture's table keep the values of `base`. A palette is flat,
  // three levels to an entry, so entry 2's green is at 3 * 2 + 1 = 7.
  format::Palette palette = base;
  for (std::size_t i = 0; i < picture.palette.size() && i < 256; ++i) {
    for (std::size_t c = 0; c < 3; ++c) palette[3 * i + c] = ToSixBit(picture.palette[i][c]);
  }
  return palette;
}

// How many entries of the indexed picture's table differ from the palette's.
void NoteTableDifference(const Picture& picture, const format::Palette& palette,
                         const std::string& name, bool keep) {
  // Laying the picture's table over the target palette means entries the picture lacks compare
  // equal and are not counted. The comparison is in 6-bit levels, so 8-bit colours that reduce to
  // the same levels count as equal too.
  const format::Palette own = OwnPalette(picture, palette);
  int differing = 0;
  int first = -1;
  for (std::size_t i = 0; i < 256; ++i) {
    if (!std::equal(own.begin() + 3 * i, own.begin() + 3 * i + 3, palette.begin() + 3 * i)) {
      if (first < 0) first = static_cast<int>(i);
      ++differing;
    }
  }
  if (differing == 0) return;
  ReportNote(kCommand, name,
             std::to_string(differing) + " of its " + std::to_string(picture.palette.size()) +
                 " colours differ from the target palette's (the first at index " +
                 std::to_string(first) + "); " +
                 (keep ? "its indices are kept (--keep-indices)"
                       : "its pixels are matched by colour (--keep-indices keeps its "
                         "indices, --image-palette takes its palette)"));
}

// The pack the frames go into: the existing one, or a new one.
struct Target {
  format::Pack pack;
  // Tells merging into a pack from making one: it decides whether a palette has to be found,
  // whether the input's title is taken and whether the write may replace a file.
  bool exists = false;
};

// A missing pack is no failure: it gives a default Target with `exists` false. An empty result
// means that the pack was there but could not be used, and that this has been reported.
std::optional<Target> ReadTargetPack(const std::string& name) {
  Target target;
  target.exists = PathExists(name);
  if (!target.exists) return target;
  std::string error;
  std::optional<PackReading> reading = ReadPackFile(name, &error);
  if (!reading) {
    ReportFailure(kCommand, name, error);
    return std::nullopt;
  }
  if (!reading->problems.empty()) {
    // Writing the pack again would drop what could not be read.
    for (const std::string& problem : reading->problems) ReportNote(kCommand, name, problem);
    ReportFailure(kCommand, name, "frame records cannot be read; the pack is left as it is");
    return std::nullopt;
  }
  target.pack = std::move(reading->pack);
  return target;
}

// The frames as matched, or nothing after reporting the colours refused.
std::optional<std::vector<format::Frame>> MatchFrames(const ImportInput& input,
                                                      const format::Palette& palette,
                                                      const MatchRules& rules,
                                                      const std::string& name) {
  std::vector<format::Frame> frames;
  int moved = 0;
  for (std::size_t i = 0; i < input.frames.size(); ++i) {
    const Placed& placed = input.frames[i];
    const Matched matched = MatchColours(placed.picture, palette, rules);
    // One unmatched pixel refuses the whole import, including frames already matched, so a caller
    // gets either a full set of frames or none. The frame's number, counted from 1, is named only
    // when there are several.
    if (matched.unmatched > 0) {
      const std::string which =
          input.frames.size() > 1 ? "frame " + std::to_string(i + 1) + ": " : "";
      ReportFailure(kCommand, name, which + UnmatchedReport(matched) + "; nothing was written");
      return std::nullopt;
    }
    moved += matched.moved;
    format::Frame frame;
    for (int y = 0; y < placed.picture.height; ++y) {
      for (int x = 0; x < placed.picture.width; ++x) {
        // The matched indices are stored row by row. In a picture 10 wide placed at left 5, top 7,
        // the pixel x = 3, y = 2 is read from 2 * 10 + 3 = 23 and set at column 8, row 9. Cells
        // outside the picture keep what a default Frame holds.
        frame.set(placed.left + x, placed.top + y,
                  matched.indices[static_cast<std::size_t>(y) * placed.picture.width + x]);
      }
    }
    frames.push_back(frame);
  }
  // Printed whenever --nearest is given, even with a count of 0, and summed over the frames.
  if (rules.nearest) {
    ReportNote(kCommand, name,
               std::to_string(moved) + " pixels took the nearest entry, by " +
                   std::string(kNearestMetric));
  }
  return frames;
}

// Matches and writes a single frame. The count is tested first, which makes the later
// frames->front() valid. `palette` serves only the matching: EncodeFme is given the frame alone.
int WriteFrameFile(const ImportChoices& c, const ImportInput& input, const format::Palette& palette,
                   const MatchRules& rules) {
  if (input.frames.size() != 1) {
    return ReportFailure(kCommand, c.image,
                         "it holds " + std::to_string(input.frames.size()) +
                             " frames and a frame file holds one; give --pack");
  }
  const std::optional<std::vector<format::Frame>> frames =
      MatchFrames(input, palette, rules, c.image);
  if (!frames) return kExitFailure;
  // Tested after matching, since which pixels end up at index 0 is known only then. WritePack
  // differs: there an empty frame is accepted with a note.
  if (!format::IsUsed(frames->front())) {
    return ReportFailure(kCommand, c.image,
                         "no pixel above index 0: an empty frame makes no frame file");
  }
  std::string error;
  // --force goes in as the permission to replace, so without it an existing frame file is a
  // failure here.
  if (!WriteFileInOneStep(*c.fme, EncodeFme(frames->front()), c.force, &error)) {
    return ReportFailure(kCommand, *c.fme, error);
  }
  std::printf("wrote %s\n", c.fme->c_str());
  return kExitSuccess;
}

// The slot of each frame: the slots the pictures name (the editor's own
// exports name them) when no --slot is given, else consecutive slots from
// --slot. Without either, reports the usage error and gives nothing.
std::optional<std::vector<int>> SlotsOf(const ImportChoices& c, const ImportInput& input) {
  std::vector<int> slots;
  const bool named = std::all_of(input.frames.begin(), input.frames.end(),
                                 [](const Placed& placed) { return placed.slot.has_value(); });
  // Slots count from 1, so the extra element lets a slot be its own index and element 0 goes
  // unused. A named slot must not exceed kSlotCount.
  std::vector<bool> taken(format::kSlotCount + 1, false);
  bool twice = false;
  for (const Placed& placed : input.frames) {
    if (!placed.slot) continue;
    // The mark has to be read before it is set on the next line, or each slot would count as its
    // own duplicate.
    twice = twice || taken[static_cast<std::size_t>(*placed.slot)];
    taken[static_cast<std::size_t>(*placed.slot)] = true;
  }
  // Names are used only when each frame has one, none repeats and --slot is absent; one unnamed
  // frame among named ones is enough to require --slot. An explicit --slot overrides the names.
  if (named && !twice && !c.slot_given) {
    for (const Placed& placed : input.frames) slots.push_back(*placed.slot);
    return slots;
  }
  if (!c.slot_given) {
    // Reached, for example, when two folders both hold a 1.png, or when a sheet does not name its
    // frames' slots. ReadChoices cannot see either from the command line.
    ReportUsage(kCommand, twice ? "--pack needs --slot N: two pictures name the same slot"
                                : "--pack needs --slot N: the pictures do not name their slots "
                                  "(as the editor's exports do)");
    return std::nullopt;
  }
  // The upper limit is not tested here; WritePack does that.
  for (int i = 0; i < static_cast<int>(input.frames.size()); ++i) slots.push_back(c.slot + i);
  return slots;
}

// "slot 4" or "slots 1, 4 and 9" or "slots 3 to 7", in ascending order.
std::string SlotList(std::vector<int> slots) {
  // The list is taken by value, so sorting it leaves the caller's order alone, which WritePack
  // relies on to pair slots with frames. It must not be empty, as front() is read below.
  std::sort(slots.begin(), slots.end());
  if (slots.size() == 1) return "slot " + std::to_string(slots.front());
  bool run = true;
  // A gap or a repeated slot ends the run: 3, 4, 5 gives "slots 3 to 5", while 1, 4, 9 goes on to
  // the list below.
  for (std::size_t i = 1; i < slots.size(); ++i) run = run && slots[i] == slots[i - 1] + 1;
  if (run) {
    return "slots " + std::to_string(slots.front()) + " to " + std::to_string(slots.back());
  }
  std::string text = "slots ";
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // The last item is joined with " and ", those between with ", ", and the first with nothing.
    text += (i == 0 ? "" : i + 1 == slots.size() ? " and " : ", ") + std::to_string(slots[i]);
  }
  return text;
}

// Settles the slots, then the palette, then the colours, and changes only the pack held in memory
// until the final write. Cheap refusals, such as a bad name or too many frames, come before the
// pack is read.
int WritePack(const ImportChoices& c, const ImportInput& input) {
  const std::string& name = *c.pack;
  if (!IsPackName(name) && !c.force) {
    return ReportFailure(
        kCommand, name,
        "not a pack name: " + std::string(kPackNameRule) + " (--force writes it all the same)");
  }
  const int count = static_cast<int>(input.frames.size());
  const std::optional<std::vector<int>> slots = SlotsOf(c, input);
  if (!slots) return kExitUsage;
  // Consecutive slots ascend, so the last is the highest. Four frames from slot 30 end at 33, over
  // the limit, and the message counts 32 - 30 + 1 = 3 slots.
  if (slots->back() > format::kSlotCount) {
    return ReportFailure(kCommand, c.image,
                         std::to_string(count) + " frames do not fit the " +
                             std::to_string(format::kSlotCount - c.slot + 1) + " slots from slot " +
                             std::to_string(c.slot) + " to 32; nothing was written");
  }
  std::optional<Target> target = ReadTargetPack(name);
  if (!target) return kExitFailure;
  format::Pack& pack = target->pack;
  for (const int slot : *slots) {
    // Slots count from 1 and the array from 0. The whole list is tested before a frame is stored,
    // so one used slot refuses the import.
    if (!c.force && format::IsUsed(pack.slots[static_cast<std::size_t>(slot - 1)])) {
      return ReportFailure(kCommand, name,
                           "slot " + std::to_string(slot) + " is in use (--force replaces it)");
    }
  }

  // With several pictures the first one alone decides whether an image palette is available and
  // which it is; the others are matched against the result.
  const Picture& first = input.frames.front().picture;
  if (c.image_palette && !first.indexed) {
    return ReportFailure(kCommand, c.image,
                         "--image-palette needs an indexed image; this one has no palette of its "
                         "own (--palette FILE names one)");
  }
  // A copy, because the choice of palette below may set own_palette while the command line's
  // choices stay constant.
  MatchRules rules = c.rules;
  int colours = kPaletteEntries;
  // The order is the precedence: a named palette file, then the image's own table, then the
  // start-up palette. An existing pack with neither palette option matches no branch and keeps its
  // palette.
  if (c.palette) {
    const std::optional<PaletteReading> palette = LoadPaletteFile(kCommand, *c.palette);
    if (!palette) return kExitFailure;
    if (target->exists && palette->palette != pack.palette) {
      ReportNote(kCommand, name, "the pack takes the palette of " + *c.palette);
    }
    // Only the palette changes: frames already in the pack keep their indices and so show the new
    // colours. `colours` records how many entries the file really gave, for the test on filled
    // entries below.
    pack.palette = palette->palette;
    colours = palette->colours;
  } else if (first.indexed && (c.image_palette || !target->exists)) {
    // An image table shorter than the palette replaces just its first entries; with 16 colours,
    // entries 16 to 255 stay as the pack has them.
    pack.palette = OwnPalette(first, pack.palette);
    rules.own_palette = true;
  } else if (!target->exists) {
    const std::optional<format::Palette> palette = StartupPalette(kCommand);
    if (!palette) return kExitFailure;
    pack.palette = *palette;
    ReportNote(kCommand, name, "a new pack: its colours are the editor's start-up palette");
  }
  // Skipped when the pack has just taken this picture's table, since the two then agree.
  if (first.indexed && !rules.own_palette) {
    NoteTableDifference(first, pack.palette, c.image, rules.keep_indices);
  }
  const std::optional<std::vector<format::Frame>> frames =
      MatchFrames(input, pack.palette, rules, c.image);
  if (!frames) return kExitFailure;
  for (std::size_t i = 0; i < frames->size(); ++i) {
    const int slot = (*slots)[i];
    pack.slots[static_cast<std::size_t>(slot - 1)] = (*frames)[i];
    // Storing an empty frame clears the slot, which with --force can remove a frame that was
    // there, hence the note.
    if (!format::IsUsed((*frames)[i])) {
      ReportNote(kCommand, c.image,
                 "no pixel above index 0: slot " + std::to_string(slot) + " is now empty");
    }
  }
  // Runs after the new frames are stored and looks at the whole pack, because older frames may
  // also use entries that a shorter palette fills. The refusal dereferences c.palette, so it
  // relies on nothing being found while `colours` is still kPaletteEntries, as it is without
  // --palette.
  if (const std::vector<int> filled = FilledEntriesInUse(pack, colours);
      !filled.empty() && !c.pad) {
    return ReportFailure(kCommand, name, FilledEntriesRefusal(filled, *c.palette));
  }
  // An existing pack keeps its own title.
  if (!target->exists && input.title) pack.title = FixedTitle(*input.title);
  std::string error;
  // Replacing is allowed by the pack having been there when it was read, not by --force: its other
  // slots were loaded and are written back with the new frames.
  if (!WriteFileInOneStep(name, format::EncodePack(pack), target->exists, &error)) {
    return ReportFailure(kCommand, name, error);
  }
  std::printf("wrote %s (%s)\n", name.c_str(), SlotList(*slots).c_str());
  return kExitSuccess;
}

}  // namespace

// A command line that does not parse is reported even if it also asks for help, while --help comes
// before the checks on combinations. Faults in the arguments give a usage error, and unreadable
// input gives the failure status.
int RunImport(const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<Arguments> args = Arguments::Parse(arguments, kOptions, &error);
  if (!args) return ReportUsage(kCommand, error);
  if (args->Has("--help")) return PrintHelp(kHelp);
  const std::optional<ImportChoices> choices = ReadChoices(*args, &error);
  if (!choices) return ReportUsage(kCommand, error);
  const std::optional<ImportInput> input = ReadInput(*choices);
  if (!input) return kExitFailure;
  if (choices->pack) return WritePack(*choices, *input);

  // From here on `fme` is set, since ReadChoices demands one of the two targets.
  MatchRules rules = choices->rules;
  format::Palette palette{};
  const Picture& first = input->frames.front().picture;
  if (choices->palette) {
    const std::optional<PaletteReading> named = LoadPaletteFile(kCommand, *choices->palette);
    if (!named) return kExitFailure;
    palette = named->palette;
  } else if (first.indexed) {
    // `palette` stays zero-initialised here, unlike in WritePack, which copies the image's table
    // into the pack. A frame file is written without a palette, so own_palette is what tells the
    // matching that the picture's own table applies.
    rules.own_palette = true;
  } else {
    const std::optional<format::Palette> startup = StartupPalette(kCommand);
    if (!startup) return kExitFailure;
    palette = *startup;
  }
  return WriteFrameFile(*choices, *input, palette, rules);
}

}  // namespace brixo::interop
