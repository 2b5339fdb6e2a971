// `brixo FOLDER/NAME.FME` and `brixo FOLDER/NAME.PAL`, as a file manager
// opens them: the file is read as Load FME to Frame or PAL reads it once its
// name is typed and confirmed, failures included, and one undo takes it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "format/fme.h"
#include "support/png_reader.h"
#include "support/rig.h"

namespace brixo {
namespace {

const std::string kMachine = "--machine disk=10000000000";

// Screen rectangles (corners included) that the typed commands draw into and
// an opened file does not: the entry line and the two commands' labels.
struct Area {
  int x1, y1, x2, y2;
};
constexpr Area kTypedOnly[] = {{503, 300, 638, 312}, {503, 315, 638, 328}, {503, 150, 535, 164}};

bool TypedOnly(int x, int y) {
  for (const Area& a : kTypedOnly) {
    if (x >= a.x1 && x <= a.x2 && y >= a.y1 && y <= a.y2) return true;
  }
  return false;
}

// Where two shots differ outside the typed commands' areas; "" when nowhere.
std::string Difference(const std::string& got_path, const std::string& want_path) {
  test::IndexedImage got, want;
  if (!test::ReadIndexedPng(got_path, &got)) return "no shot " + got_path;
  if (!test::ReadIndexedPng(want_path, &want)) return "no shot " + want_path;
  if (got.width != want.width || got.height != want.height) return "sizes differ";
  if (got.palette != want.palette) return "palettes differ";
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      if (!TypedOnly(x, y) && got.at(x, y) != want.at(x, y)) {
        return "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

std::string FrameFile() {
  format::Frame frame;
  for (int i = 0; i < 30; ++i) frame.set(10 + i, 20 + i / 3, static_cast<std::uint8_t>(40 + i));
  const std::vector<std::uint8_t> bytes = format::EncodeFme(frame);
  return std::string(bytes.begin(), bytes.end());
}

std::string PaletteFile() {
  std::string bytes(768, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7) % 64);
  return bytes;
}

// A frame file whose header gives 32767 columns of 32767 raw pixels.
std::string GiantHeaderFrame() {
  std::string bytes = FrameFile();
  for (const std::size_t at : {32, 36}) {
    bytes[at] = '\xff';
    bytes[at + 1] = '\x7f';
  }
  return bytes;
}

enum class Kind { kContent, kLinkOut, kSparse };

struct Case {
  const char* name;
  const char* file;  // HERO.FME or HERO.PAL
  Kind kind;
  std::string content;
  bool message;  // the read ends in the message box
};

// Puts the case's file into `folder`; `outside` is a folder beside it.
void MakeFile(const Case& c, const std::string& folder, const std::string& outside) {
  namespace fs = std::filesystem;
  const std::string path = folder + "/" + c.file;
  switch (c.kind) {
    case Kind::kContent: {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(c.content.data(), 1, c.content.size(), f);
      std::fclose(f);
      break;
    }
    case Kind::kLinkOut: {
      const std::string target = outside + "/" + c.file;
      std::FILE* f = std::fopen(target.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(c.content.data(), 1, c.content.size(), f);
      std::fclose(f);
      fs::create_symlink(target, path);
      break;
    }
    case Kind::kSparse:
      std::fclose(std::fopen(path.c_str(), "wb"));
      fs::resize_file(path, std::uintmax_t{4} << 30);
      break;
  }
}

TEST(OpenedFile, ReadsAsTheTypedCommandDoesFailuresIncluded) {
  const std::string frame = FrameFile();
  const std::vector<Case> cases = {
      {"frame", "HERO.FME", Kind::kContent, frame, false},
      {"frame_cut_short", "HERO.FME", Kind::kContent, frame.substr(0, 40), true},
      {"frame_header_claiming_a_gigabyte", "HERO.FME", Kind::kContent, GiantHeaderFrame(), true},
      {"frame_4_GB_sparse", "HERO.FME", Kind::kSparse, "", false},
      {"frame_link_out_of_the_folder", "HERO.FME", Kind::kLinkOut, frame, true},
      {"palette", "HERO.PAL", Kind::kContent, PaletteFile(), false},
      {"palette_cut_short", "HERO.PAL", Kind::kContent, PaletteFile().substr(0, 100), true},
      {"palette_link_out_of_the_folder", "HERO.PAL", Kind::kLinkOut, PaletteFile(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool is_frame = std::string(c.file).ends_with(".FME");
    const test::TempDir dir;
    namespace fs = std::filesystem;
    const std::string opened = dir.path() + "/opened", typed = dir.path() + "/typed";
    const std::string outside = dir.path() + "/outside";
    for (const std::string& folder : {opened, typed, outside}) fs::create_directory(folder);
    MakeFile(c, opened, outside);
    MakeFile(c, typed, outside);

    // The same ending for both runs: a shot of the message box when there
    // is one, and its dismissal; a shot after the read, then one after an undo.
    const std::string shots = dir.path() + "/%s-";
    const std::string after =
        (c.message ? "shot " + shots + "message.png\nclick 560 90\nmove 300 450\n" : "") + "shot " +
        shots + "read.png\nkey Ctrl+Z\nshot " + shots + "undone.png\n";
    auto ending = [&](const std::string& who) {
      std::string text = after;
      for (std::size_t at; (at = text.find("%s")) != std::string::npos;) text.replace(at, 2, who);
      return text;
    };
    // Load FME to Frame (or PAL), the name typed while the button is still
    // down (the entry starts on the press; the main loop's key read of that
    // pass takes the first key) over the entry's "Filename", Y to the question.
    const std::string command = is_frame ? "press 515 322 left\n" : "press 515 157 left\n";
    dir.Write("opened.txt", "move 300 450\n" + ending("opened"));
    dir.Write("typed.txt",
              "move 300 450\n" + command +
                  "key x\ntype HERO    \nkey Enter\nrelease\nclick 558 97\nmove 300 450\n" +
                  ending("typed"));
    dir.Write("plain.txt", "move 300 450\nshot " + dir.path() + "/plain.png\n");

    std::string out, err;
    const std::string run = "--headless " + kMachine + " --script ";
    EXPECT_EQ(test::RunBrixo(typed, run + dir.path() + "/typed.txt", &out, &err), 0) << err;
    EXPECT_EQ(test::RunBrixo(dir.path(), run + "opened.txt opened/" + c.file, &out, &err), 0)
        << err;
    EXPECT_EQ(test::RunBrixo(opened, run + dir.path() + "/plain.txt", &out, &err), 0) << err;
    if (c.message) {
      EXPECT_EQ(Difference(dir.path() + "/opened-message.png", dir.path() + "/typed-message.png"),
                "");
    }
    EXPECT_EQ(Difference(dir.path() + "/opened-read.png", dir.path() + "/typed-read.png"), "");
    EXPECT_EQ(Difference(dir.path() + "/opened-undone.png", dir.path() + "/typed-undone.png"), "");
    EXPECT_EQ(Difference(dir.path() + "/opened-undone.png", dir.path() + "/plain.png"), "")
        << "the undo did not take the file back";
    if (c.kind == Kind::kContent && !c.message) {
      EXPECT_NE(Difference(dir.path() + "/opened-read.png", dir.path() + "/plain.png"), "")
          << "nothing was read";
    }
  }
}

}  // namespace
}  // namespace brixo
