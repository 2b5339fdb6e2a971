// brixo palette: converts palettes between the editor's raw .PAL (and a
// pack's palette) and JASC-PAL, GIMP and RIFF PAL files.
#include <cstdio>

#include "interop/commands.h"
#include "interop/file_access.h"
#include "interop/named_files.h"
#include "interop/options.h"
#include "interop/pack_file.h"
#include "interop/palette_formats.h"

namespace brixo::interop {

namespace {

constexpr std::string_view kCommand = "palette";

// RunPalette prints this for --help. It states the level conversions, format words and refusals
// that the code here and in palette_formats.cpp carries out, so a change there needs a change
// here.
constexpr std::string_view kHelp =
    "Usage: brixo palette SOURCE --to FILE [--format FORMAT] [--force]\n"
    "       brixo palette SOURCE --to N.PAC --force [--pad]\n"
    "Converts a palette. SOURCE is a raw 768-byte .PAL of 6-bit levels, a pack (.PAC),\n"
    "a JASC-PAL, GIMP .gpl or RIFF PAL file, told apart by content, not by name.\n"
    "8-bit levels v become 6-bit as (v * 63 + 127) / 255 and 6-bit levels v become\n"
    "8-bit as (v << 2) | (v >> 4), so a raw palette comes back unchanged.\n"
    "A file that lists fewer than 256 colours is read with the rest filled black,\n"
    "which is said on stderr; one that lists none is refused. Lines may end in LF,\n"
    "CR LF or CR; a UTF-8 byte-order mark before the signature is passed over.\n"
    "\n"
    "  --to FILE        the palette to write; a pack (.PAC) that exists has its\n"
    "                   palette replaced in one step, its frames and title kept, all\n"
    "                   256 entries as SOURCE has them (the editor shows its panel\n"
    "                   colours in entries 254 and 255 while it runs, and keeps\n"
    "                   SOURCE's 254 and 255 in the pack when it saves it)\n"
    "  --format FORMAT  raw (or pal: 6-bit levels), jasc, gimp (or gpl) or riff, in\n"
    "                   any case; without it the extension decides: .PAL is raw,\n"
    "                   .gpl is GIMP\n"
    "  --force          replace FILE if it exists (needed for a pack)\n"
    "  --pad            a pack takes a palette of fewer than 256 colours even where\n"
    "                   its frames use the entries filled black (refused without it)\n"
    "  --help           show this help\n"
    "\n"
    "Files only: '-' is refused as a name, not taken as standard input or output\n"
    "(./- names a file called -).\n"
    "Exit status: 0 done, 1 a failure reported on stderr, 2 a usage error.\n";

// The first set holds the options that take a value, the second the bare flags. --help needs no
// entry, as Parse accepts it for any table.
const OptionTable kOptions{{"--to", "--format"}, {"--force", "--pad"}};

// Replaces the palette of the pack `target` in one step; its frames and
// title stay byte for byte as the editor would write them.
int ReplacePackPalette(const std::string& source, const PaletteReading& reading,
                       const std::string& target, bool force, bool pad) {
  // Every check comes before the one write at the end, so a refusal leaves the pack as it was.
  std::string error;
  std::optional<PackReading> pack = ReadPackFile(target, &error);
  if (!pack) return ReportFailure(kCommand, target, error);
  // The file is rebuilt from the decoded pack, so a record the reader passed over would be lost in
  // writing. Any problem therefore stops the replacement, after each has been reported as a note.
  if (!pack->problems.empty()) {
    for (const std::string& problem : pack->problems) ReportNote(kCommand, target, problem);
    return ReportFailure(kCommand, target,
                         "frame records cannot be read; the pack is left as it is");
  }
  // Entries from reading.colours up are black because the source did not list them, and frames
  // that use them would turn black there. This comes before the --force check, so it is what the
  // user hears first when both apply.
  if (const std::vector<int> filled = FilledEntriesInUse(pack->pack, reading.colours);
      !filled.empty() && !pad) {
    return ReportFailure(kCommand, target, FilledEntriesRefusal(filled, source));
  }
  if (!force) {
    return ReportFailure(kCommand, target,
                         "replacing a pack's palette needs --force; nothing was written");
  }
  pack->pack.palette = reading.palette;
  // The true stands where RunPalette passes --force for other files; here the flag was checked
  // above.
  if (!WriteFileInOneStep(target, format::EncodePack(pack->pack), true, &error)) {
    return ReportFailure(kCommand, target, error);
  }
  std::printf("wrote the palette of %s (%s) into %s\n", source.c_str(), reading.kind.c_str(),
              target.c_str());
  return kExitSuccess;
}

}  // namespace

// Settles the usage questions first, from the arguments alone, and turns to files only after that:
// the source is read, then either the target pack gets its palette or a palette file is written.
int RunPalette(const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<Arguments> args = Arguments::Parse(arguments, kOptions, &error);
  if (!args) return ReportUsage(kCommand, error);
  // Asked before the operand count, so --help works without a SOURCE.
  if (args->Has("--help")) return PrintHelp(kHelp);
  if (args->operands().size() != 1) return ReportUsage(kCommand, "give one SOURCE file");
  const std::optional<std::string> to = args->Value("--to");
  if (!to) return ReportUsage(kCommand, "give the palette to write with --to FILE");
  // Compared in capitals; the ExtensionOf inside palette_formats.cpp is a separate function that
  // answers in lower case.
  const bool into_pack = ExtensionOf(*to) == "PAC";
  if (args->Has("--pad") && !into_pack) {
    return ReportUsage(kCommand, "--pad goes with --to N.PAC");
  }
  if (into_pack && args->Has("--format")) {
    return ReportUsage(kCommand,
                       "a pack keeps its palette as 6-bit levels: --format does not apply");
  }
  std::optional<PaletteFormat> format;
  if (into_pack) {
    format = PaletteFormat::kRaw;
  } else if (const auto word = args->Value("--format")) {
    // An unknown word ends as a usage error rather than falling back to the extension.
    format = PaletteFormatNamed(*word);
    if (!format)
      return ReportUsage(
          kCommand, "--format is raw (or pal), jasc, gimp (or gpl) or riff, not '" + *word + "'");
  } else {
    // A name such as out.txt settles no format. JASC-PAL and RIFF cannot be chosen this way: .pal
    // means raw, so they need --format.
    format = PaletteFormatOfExtension(*to);
    if (!format) {
      return ReportUsage(kCommand, "cannot tell the format of '" + *to +
                                       "' from its extension; name it with --format pal, jasc, "
                                       "gpl or riff");
    }
  }

  const std::string source = ResolveSourceName(args->operands()[0]);
  const std::optional<PaletteReading> reading = ReadPaletteFile(source, &error);
  if (!reading) return ReportFailure(kCommand, source, error);
  // A short palette is no failure: the note is given and the run goes on.
  if (const std::string note = FilledNote(*reading); !note.empty()) {
    ReportNote(kCommand, source, note);
  }

  const std::string target = ResolveName(*to);
  if (into_pack) {
    if (!PathExists(target)) {
      return ReportFailure(kCommand, target,
                           "no such pack; a palette goes into a pack that exists");
    }
    return ReplacePackPalette(source, *reading, target, args->Has("--force"), args->Has("--pad"));
  }
  // The source's stem serves as the palette name, which GIMP alone of the four formats stores.
  const std::vector<std::uint8_t> out = WritePalette(reading->palette, *format, StemName(source));
  if (!WriteFileInOneStep(target, out, args->Has("--force"), &error)) {
    return ReportFailure(kCommand, target, error);
  }
  // PaletteFormatTitle returns a string_view, which need not end in a zero byte; the std::string
  // supplies the one that %s needs.
  std::printf("wrote %s (%s) from %s (%s)\n", target.c_str(),
              std::string(PaletteFormatTitle(*format)).c_str(), source.c_str(),
              reading->kind.c_str());
  return kExitSuccess;
}

}  // namespace brixo::interop
