// brixo palette: converts palettes between the editor's raw .PAL (and a
// pack's palette) and JASC-PAL, GIMP and RIFF PAL files.
#include <cstdio>

#include "interop/commands.h"
#include "interop/file_access.h"
#include "interop/options.h"
#include "interop/palette_formats.h"

namespace brixo::interop {

namespace {

constexpr std::string_view kCommand = "palette";

constexpr std::string_view kHelp =
    "Usage: brixo palette SOURCE --to FILE [--format FORMAT] [--force]\n"
    "Converts a palette. SOURCE is a raw 768-byte .PAL of 6-bit levels, a pack (.PAC),\n"
    "a JASC-PAL, GIMP .gpl or RIFF PAL file, told apart by content, not by name.\n"
    "8-bit levels v become 6-bit as (v * 63 + 127) / 255 and 6-bit levels v become\n"
    "8-bit as (v << 2) | (v >> 4), so a raw palette comes back unchanged.\n"
    "\n"
    "  --to FILE        the palette to write\n"
    "  --format FORMAT  pal (raw 6-bit), jasc, gpl or riff; without it the extension\n"
    "                   decides: .PAL is raw, .gpl is GIMP\n"
    "  --force          replace FILE if it exists\n"
    "  --help           show this help\n"
    "\n"
    "Exit status: 0 done, 1 a failure reported on stderr, 2 a usage error.\n";

const OptionTable kOptions{{"--to", "--format"}, {"--force"}};

bool EndsWithPack(std::string_view name) {
  if (name.size() < 4) return false;
  std::string extension(name.substr(name.size() - 4));
  for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return extension == ".PAC";
}

}  // namespace

int RunPalette(const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<Arguments> args = Arguments::Parse(arguments, kOptions, &error);
  if (!args) return ReportUsage(kCommand, error);
  if (args->Has("--help")) return PrintHelp(kHelp);
  if (args->operands().size() != 1) return ReportUsage(kCommand, "give one SOURCE file");
  const std::optional<std::string> to = args->Value("--to");
  if (!to) return ReportUsage(kCommand, "give the palette to write with --to FILE");
  if (EndsWithPack(*to)) {
    return ReportUsage(kCommand,
                       "a pack is only a source here; 'brixo import --palette' "
                       "takes an image's palette into a pack");
  }
  std::optional<PaletteFormat> format;
  if (const auto word = args->Value("--format")) {
    format = PaletteFormatNamed(*word);
    if (!format)
      return ReportUsage(kCommand, "--format is pal, jasc, gpl or riff, not '" + *word + "'");
  } else {
    format = PaletteFormatOfExtension(*to);
    if (!format) {
      return ReportUsage(kCommand, "cannot tell the format of '" + *to +
                                       "' from its extension; name it with --format pal, jasc, "
                                       "gpl or riff");
    }
  }

  const std::string source = ResolveName(args->operands()[0]);
  const std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(source, &error);
  if (!bytes) return ReportFailure(kCommand, source, error);
  const std::optional<PaletteReading> reading = ReadPalette(*bytes, &error);
  if (!reading) return ReportFailure(kCommand, source, error);

  const std::string target = ResolveName(*to);
  const std::vector<std::uint8_t> out = WritePalette(reading->palette, *format, StemName(source));
  if (!WriteFileInOneStep(target, out, args->Has("--force"), &error)) {
    return ReportFailure(kCommand, target, error);
  }
  std::printf("wrote %s (%s) from %s (%s)\n", target.c_str(),
              std::string(PaletteFormatTitle(*format)).c_str(), source.c_str(),
              reading->kind.c_str());
  return kExitSuccess;
}

}  // namespace brixo::interop
