// brixo export: frames and palettes of the editor's files as PNG, GIF and
// sprite sheets.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "fileio/places.h"
#include "format/fme.h"
#include "format/palette.h"
#include "interop/commands.h"
#include "interop/export_plan.h"
#include "interop/file_access.h"
#include "interop/fme_model.h"
#include "interop/named_files.h"
#include "interop/options.h"
#include "interop/pack_file.h"
#include "interop/palette_formats.h"

namespace brixo::interop {

namespace {

constexpr std::string_view kCommand = "export";

// Limits quoted here are enforced elsewhere in this file, the numbers by the table in ReadChoices
// and the slots by ParseRange, so a change to one needs the same change to the other.
constexpr std::string_view kHelp =
    "Usage: brixo export SOURCE OUTPUT... [options]\n"
    "Writes the frames of a pack (.PAC), a frame file (.FME) or a palette (.PAL) as\n"
    "indexed PNG, animated GIF or a sprite sheet, palette indices and colours unchanged.\n"
    "A bare SOURCE name is found as the editor finds it (3.pac finds 3.PAC, 3 finds\n"
    "3.PAC). PNG images carry the pack's title (its code page 437 characters, as the\n"
    "editor shows them) as a \"Title\" chunk: tEXt in Latin-1 where every character\n"
    "has a Latin-1 form, else iTXt in UTF-8; the sheet data's meta.title in UTF-8.\n"
    "\n"
    "Outputs (at least one):\n"
    "  --png DIR           one 8-bit indexed PNG per used slot, DIR/N.png for slot N\n"
    "                      (a frame file: DIR/NAME.png; a palette: DIR/NAME.png, 16 x 16\n"
    "                      pixels holding the indices 0 to 255)\n"
    "  --gif FILE          an animated GIF of the slots, one global colour table\n"
    "  --sheet FILE.png    the used slots in one indexed PNG\n"
    "  --data FILE.json    with --sheet: the frames' places, as Aseprite's json-array data\n"
    "                      (meta.title holds the pack's title, meta.scale the --scale)\n"
    "  --thumbnail FILE    a PNG of the first used frame's used extent, enlarged by the\n"
    "                      largest whole factor within --size (or every k-th pixel of a\n"
    "                      larger one), index 0 see-through; replaces FILE (for\n"
    "                      desktop thumbnailers)\n"
    "\n"
    "Options:\n"
    "  --crop              --png, --sheet: each image is the frame's used extent, not\n"
    "                      99 x 99, its place in the frame kept (an oFFs chunk; the\n"
    "                      sheet data's spriteSourceSize); 'brixo import' reads both\n"
    "  --range A-B         --gif: slots A to B, downwards when A > B, empty slots\n"
    "                      included (default: the used slots)\n"
    "  --delay N           refreshes of the 60 Hz display after each frame (default 8)\n"
    "  --loops N           --gif: times the animation plays, 0 = forever (default 0)\n"
    "  --sheet-type TYPE   horizontal (default), vertical, rows or columns\n"
    "  --scale N           enlarge every image N times, 1 to 32 (default 1)\n"
    "  --transparent N     index N see-through (PNG: a tRNS chunk; GIF: every frame's\n"
    "                      transparent index)\n"
    "  --size N            --thumbnail: the most pixels a side may have (default 128)\n"
    "  --palette FILE      the colours to use instead of the source's (any palette\n"
    "                      'brixo palette' reads); for a frame file the default is\n"
    "                      ridaviz.pal, else the display's start-up palette\n"
    "  --force             replace output files that exist\n"
    "  --help              show this help\n"
    "\n"
    "Files only: '-' is refused as a name, not taken as standard input or output\n"
    "(./- names a file called -).\n"
    "Exit status: 0 done, 1 a failure reported on stderr, 2 a usage error.\n";

// The first list names the options that are followed by a value, read with Value; the second names
// the bare switches, tested with Has.
const OptionTable kOptions{
    {"--png", "--gif", "--sheet", "--data", "--sheet-type", "--range", "--delay", "--loops",
     "--scale", "--transparent", "--palette", "--thumbnail", "--size"},
    {"--crop", "--force"}};

enum class SourceKind { kPack, kFrame, kPalette };

// Judges by the extension alone, not by the contents. The name must already be resolved, since a
// bare 3 has no extension to go by. An empty result becomes a usage error in RunExport.
std::optional<SourceKind> KindOf(std::string_view name) {
  const std::string extension = ExtensionOf(name);
  if (extension == "PAC") return SourceKind::kPack;
  if (extension == "FME") return SourceKind::kFrame;
  if (extension == "PAL") return SourceKind::kPalette;
  return std::nullopt;
}

// Gives the slots in the order typed, counted from 1: 8-3 gives {8, 3}, which plays downwards, and
// a lone 5 gives {5, 5}. One number outside 1 to kSlotCount refuses the whole range.
std::optional<std::pair<int, int>> ParseRange(std::string_view text) {
  // Without a dash this is npos, and substr(0, npos) below is then the whole text.
  const auto dash = text.find('-');
  const std::optional<int> first = ParseNumber(text.substr(0, dash), 1, format::kSlotCount);
  const std::optional<int> last = dash == std::string_view::npos
                                      ? first
                                      : ParseNumber(text.substr(dash + 1), 1, format::kSlotCount);
  if (!first || !last) return std::nullopt;
  return std::pair{*first, *last};
}

// The choices, or a usage error's message in *error.
std::optional<ExportChoices> ReadChoices(const Arguments& args, std::string* error) {
  ExportChoices c;
  c.png_directory = args.Value("--png");
  c.gif = args.Value("--gif");
  c.sheet = args.Value("--sheet");
  c.data = args.Value("--data");
  c.crop = args.Has("--crop");
  c.thumbnail = args.Value("--thumbnail");
  const bool png_out = c.png_directory || c.sheet;
  // Each pair holds a message and whether its rule is broken. Only the first broken rule in this
  // order is reported, and all of them are tested before any number is parsed.
  const std::pair<std::string_view, bool> needs[] = {
      {"--crop needs --png or --sheet", c.crop && !c.png_directory && !c.sheet},
      {"--data needs --sheet", c.data && !c.sheet},
      {"--sheet-type needs --sheet", args.Has("--sheet-type") && !c.sheet},
      {"--range needs --gif", args.Has("--range") && !c.gif},
      {"--loops needs --gif", args.Has("--loops") && !c.gif},
      {"--delay needs --gif or --data", args.Has("--delay") && !c.gif && !c.data},
      {"--thumbnail writes one file: give no --png, --gif or --sheet with it",
       c.thumbnail && (png_out || c.gif)},
      {"--size needs --thumbnail", args.Has("--size") && !c.thumbnail},
      {"--transparent needs --png, --sheet or --gif",
       args.Has("--transparent") && !png_out && !c.gif},
  };
  for (const auto& [message, broken] : needs) {
    if (broken) {
      *error = message;
      return std::nullopt;
    }
  }
  // Tested after the rules above, so that --crop alone is told which option it needs instead of
  // hearing that there is nothing to write. Past this point at least one output is set, which the
  // palette branch of RunExport relies on.
  if (!c.png_directory && !c.gif && !c.sheet && !c.thumbnail) {
    *error = "nothing to write: give --png DIR, --gif FILE, --sheet FILE.png or --thumbnail FILE";
    return std::nullopt;
  }
  // Numbers: the delay's hundredths must fit the GIF's 16-bit field.
  struct Number {
    std::string_view name;
    int low;
    int high;
    // Points at a member of the choices being filled or at the local `transparent`; it is written
    // only once the text has parsed within low and high.
    int* into;
  };
  // -1 stands for an option not given. 0 is a real index, so it cannot mark that, and the table
  // needs a plain int to write to while c.transparent has to stay empty.
  int transparent = -1;
  // The delay counts refreshes at 60 Hz: 39321 x 100 / 60 is 65535 hundredths of a second, exactly
  // the most that 16 bits hold, and 39322 would be over it.
  const Number numbers[] = {{"--delay", 0, 39321, &c.delay},
                            {"--loops", 0, 65536, &c.loops},
                            {"--scale", 1, 32, &c.scale},
                            {"--transparent", 0, 255, &transparent},
                            {"--size", 1, 4096, &c.thumbnail_size}};
  for (const Number& n : numbers) {
    const std::optional<std::string> text = args.Value(n.name);
    // An option not given keeps the default that its target already holds.
    if (!text) continue;
    const std::optional<int> value = ParseNumber(*text, n.low, n.high);
    if (!value) {
      *error = std::string(n.name) + " needs a whole number from " + std::to_string(n.low) +
               " to " + std::to_string(n.high) + ", not '" + *text + "'";
      return std::nullopt;
    }
    *n.into = *value;
  }
  if (transparent >= 0) c.transparent = transparent;
  if (const auto text = args.Value("--range")) {
    c.range = ParseRange(*text);
    if (!c.range) {
      *error = "--range needs two slots A-B from 1 to 32, not '" + *text + "'";
      return std::nullopt;
    }
  }
  if (const auto text = args.Value("--sheet-type")) {
    const std::optional<SheetType> type = SheetTypeNamed(*text);
    if (!type) {
      *error = "--sheet-type is horizontal, vertical, rows or columns, not '" + *text + "'";
      return std::nullopt;
    }
    c.sheet_type = *type;
  }
  return c;
}

// Reads the pack or frame file; reports a failure. *damaged is set when the
// reader had to pass over frame records (each is reported).
// A frame file takes `palette`, or the start-up palette when none is given.
std::optional<ExportSource> LoadFrames(const std::string& name, SourceKind kind,
                                       const std::optional<format::Palette>& palette,
                                       bool* damaged) {
  // Both kinds of source end up as a pack with a palette, so the planning that follows deals with
  // one shape only.
  ExportSource source;
  source.name = name;
  source.stem = StemName(name);
  std::string error;
  if (kind == SourceKind::kPack) {
    std::optional<PackReading> reading = ReadPackFile(name, &error);
    if (!reading) {
      ReportFailure(kCommand, name, error);
      return std::nullopt;
    }
    // Problems inside a pack do not stop the export. The frames that were read go on to be
    // written, and *damaged makes RunExport end in a failure afterwards.
    for (const std::string& problem : reading->problems) ReportNote(kCommand, name, problem);
    *damaged = !reading->problems.empty();
    // A pack brings its own colours, so the `palette` argument plays no part on this path;
    // RunExport lays a --palette over them after the call.
    source.pack = std::move(reading->pack);
    return source;
  }
  // The reader passes over what follows the largest frame file.
  bool longer = false;
  const std::optional<std::vector<std::uint8_t>> bytes =
      ReadFileStart(name, format::kLargestFmeBytes, &longer, &error);
  if (!bytes) {
    ReportFailure(kCommand, name, error);
    return std::nullopt;
  }
  const std::optional<format::Frame> frame = DecodeFme(*bytes, &error);
  if (!frame) {
    ReportFailure(kCommand, name, error);
    return std::nullopt;
  }
  // The frame takes the place of the first slot. The flag tells it apart from a pack that happens
  // to use only that slot, whose image is named after the slot number and not after the file.
  source.single_frame = true;
  source.pack.slots[0] = *frame;
  // As the editor started in the frame file's folder would have it.
  const std::optional<format::Palette> colours =
      palette ? palette
              : StartupPalette(kCommand, fileio::TextOf(fileio::PathOf(name).parent_path()));
  if (!colours) return std::nullopt;
  source.pack.palette = *colours;
  return source;
}

// Writes the outputs, none of them when one exists already (without force).
int WriteOutputs(std::vector<Output>& outputs, const ExportChoices& choices, bool force) {
  // Names are resolved once, before anything else, so that the test for existing files and the
  // later write speak of the same path.
  for (Output& output : outputs) output.path = ResolveName(output.path);
  // All outputs are tested before the first is written. Testing each just before its own write
  // could leave the first half of a set on disk when a later name turns out to be taken.
  if (!force) {
    for (const Output& output : outputs) {
      if (PathExists(output.path)) {
        return ReportFailure(kCommand, output.path,
                             "the file exists (--force replaces it); nothing was written");
      }
    }
  }
  // The directory is made only after the test above, so a refusal leaves no new, empty directory
  // behind.
  if (choices.png_directory) {
    std::error_code ec;
    std::filesystem::create_directories(fileio::PathOf(*choices.png_directory), ec);
    // The result is tested, not the error code: a directory that was there already will do. `ec`
    // only supplies the reason, and stays unset in cases where the fallback text is needed.
    if (!std::filesystem::is_directory(fileio::PathOf(*choices.png_directory))) {
      return ReportFailure(kCommand, *choices.png_directory,
                           ec ? ec.message() : std::string("not a directory"));
    }
  }
  // Written in the planned order. A failure stops the loop and the files before it stay; the lines
  // on stdout tell which those are.
  for (const Output& output : outputs) {
    std::string error;
    if (!WriteFileInOneStep(output.path, output.bytes, force, &error)) {
      return ReportFailure(kCommand, output.path, error);
    }
    std::printf("wrote %s\n", output.path.c_str());
  }
  return kExitSuccess;
}

}  // namespace

// Works in three stages: the arguments are read and checked, the outputs are planned in memory,
// and WriteOutputs puts them on disk. A failure in the first two stages therefore leaves no output
// behind, and the out-of-memory message of RunInteropCommand counts on that order.
int RunExport(const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<Arguments> args = Arguments::Parse(arguments, kOptions, &error);
  if (!args) return ReportUsage(kCommand, error);
  // Comes before the count of operands and the check of the choices, so that --help works without
  // a SOURCE or an output.
  if (args->Has("--help")) return PrintHelp(kHelp);
  if (args->operands().size() != 1) return ReportUsage(kCommand, "give one SOURCE file");
  std::optional<ExportChoices> choices = ReadChoices(*args, &error);
  if (!choices) return ReportUsage(kCommand, error);
  // Resolved before KindOf looks at it, because a bare 3 gains its extension only here, by
  // becoming 3.PAC.
  const std::string name = ResolveSourceName(args->operands()[0]);
  const std::optional<SourceKind> kind = KindOf(name);
  if (!kind)
    return ReportUsage(kCommand, "SOURCE is a .PAC, .FME or .PAL file, not '" + name + "'");
  const bool force = args->Has("--force");

  // Stays empty without --palette. It is loaded before the source, so a palette file that cannot
  // be read ends the command before any frame is decoded.
  std::optional<format::Palette> palette;
  if (const auto palette_name = args->Value("--palette")) {
    const std::optional<PaletteReading> named =
        LoadPaletteFile(kCommand, ResolveName(*palette_name));
    if (!named) return kExitFailure;
    palette = named->palette;
  }

  std::vector<Output> outputs;
  bool damaged = false;
  if (*kind == SourceKind::kPalette) {
    // These three tests also cover --data, --sheet-type, --range, --loops and --delay, since
    // ReadChoices has already refused those without a --sheet or --gif.
    if (choices->gif || choices->sheet || choices->crop) {
      return ReportUsage(kCommand, "a palette has no frames: it takes --png DIR or --thumbnail");
    }
    // With --palette the colours come from that file and the source is not read here; its name
    // still supplies the image's file name.
    if (!palette) {
      const std::optional<PaletteReading> own = LoadPaletteFile(kCommand, name);
      if (!own) return kExitFailure;
      palette = own->palette;
    }
    // png_directory can be dereferenced here: ReadChoices asked for at least one output, and with
    // --gif and --sheet refused above, only --thumbnail or --png is left.
    const std::string path = choices->thumbnail
                                 ? *choices->thumbnail
                                 : fileio::TextOf(fileio::PathOf(*choices->png_directory) /
                                                  fileio::PathOf(StemName(name) + ".png"));
    // A thumbnail is never larger than --size: below 16 pixels it shows every
    // k-th entry.
    const int size = choices->thumbnail_size;
    // With --png the side is 16 times the scale, so --scale 4 gives 64. A thumbnail takes the
    // largest multiple of 16 that fits: --size 100 gives 16 x (100 / 16) = 96, the default 128
    // stays 128, and --size 10 gives 10.
    const int side = !choices->thumbnail   ? kPaletteSide * choices->scale
                     : size < kPaletteSide ? size
                                           : kPaletteSide * (size / kPaletteSide);
    std::optional<Output> image =
        PlanPaletteImage(*palette, path, side, choices->transparent, &error);
    if (!image) return ReportFailure(kCommand, name, error);
    outputs.push_back(std::move(*image));
  } else {
    std::optional<ExportSource> source = LoadFrames(name, *kind, palette, &damaged);
    if (!source) return kExitFailure;
    // This is where --palette takes effect for a pack. A frame file was already given the same
    // colours by LoadFrames, so for it the assignment changes nothing.
    if (palette) source->pack.palette = *palette;
    // ReadChoices refuses --thumbnail beside the other outputs, so choosing one branch here drops
    // nothing the user asked for.
    if (choices->thumbnail) {
      std::optional<Output> thumbnail =
          PlanThumbnail(*source, *choices->thumbnail, choices->thumbnail_size, &error);
      if (!thumbnail) return ReportFailure(kCommand, name, error);
      outputs.push_back(std::move(*thumbnail));
    } else {
      // The plan comes back whole or not at all: on failure no part of it reaches WriteOutputs.
      std::optional<std::vector<Output>> planned = PlanFrameOutputs(*source, *choices, &error);
      if (!planned) return ReportFailure(kCommand, name, error);
      outputs = std::move(*planned);
    }
  }
  // A thumbnailer names a file for the thumbnail to take, often one that exists.
  const int status = WriteOutputs(outputs, *choices, force || choices->thumbnail.has_value());
  // Reported last, when the files are already written, so that a script sees a failing status
  // although there is output. If the writing itself failed, that failure has been reported and its
  // status is returned below without this second message.
  if (status == kExitSuccess && damaged) {
    return ReportFailure(
        kCommand, name,
        "the pack was not read whole (see above); only the frames read were exported");
  }
  return status;
}

}  // namespace brixo::interop
