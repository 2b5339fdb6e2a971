// Whole runs of the program: command line, headless scripts, exit statuses,
// console transcripts and screenshots.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "support/png_reader.h"
#include "support/rig.h"

namespace brixo {
namespace {

// Free space under 2000000 bytes adds a low-space warning to the console, so the size is fixed
// here to keep kTranscript independent of the real drive.
const std::string kMachine = "--machine disk=10000000000";

const std::string kTranscript =
    "√ 80586 CPU detected\n"
    "√ 1024 kB video mem detected\n"
    "√ XMS manager installed 16384 kBytes available\n"
    "√ MS comp 3 button PS/2 mouse version 8.20 detected\n"
    "Running in 640 x 480 mode\n"
    "Allocating XMS\n"
    "VELDRAKE Brixo 95\n";

// One headless run of `script` in a fresh directory.
struct HeadlessRun {
  // `extra` replaces kMachine rather than adding to it, so a caller that changes one item passes
  // kMachine plus ",item". The body runs the child to its end, so the results are complete once
  // the object exists.
  explicit HeadlessRun(const std::string& script, const std::string& extra = kMachine) {
    dir.Write("run.txt", script);
    status = test::RunBrixo(dir.path(), "--headless --script run.txt " + extra, &out, &err);
  }
  test::IndexedImage Shot(const std::string& name) const {
    test::IndexedImage image;
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // After a failed read the test goes on with whatever the image then holds.
    EXPECT_TRUE(test::ReadIndexedPng(dir.path() + "/" + name, &image)) << name;
    return image;
  }
  // Kept as a member so that Shot can still read the screenshots after the child has ended.
  test::TempDir dir;
  int status = -1;
  std::string out;
  std::string err;
};

TEST(Program, EmptyScriptStartsAndShutsDown) {
  HeadlessRun run("");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kTranscript);
  EXPECT_EQ(run.err, "");
}

TEST(Program, PaintedCellShowsOnTheGridAndInThePreview) {
  // Swatch 2, then cell (10, 10); the first event is a mouse event so that
  // start-up's key polls leave the script alone.
  HeadlessRun run("click 490 20\npress 41 41 left\nrelease\nshot paint.png\n");
  // The screenshot is worth reading only after a good run, so a bad status stops the test here.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kTranscript);
  const test::IndexedImage image = run.Shot("paint.png");
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  EXPECT_EQ(image.colour_type, 3);
  // Cells are 4 pixels apart and start at pixel 1: (41 - 1) / 4 = 10, so the press lands in cell
  // (10, 10). Its colour fills pixels 41 to 43, pixel 40 is its edge, and pixel 45 already belongs
  // to cell 11.
  for (int y = 41; y <= 43; ++y) {
    for (int x = 41; x <= 43; ++x) EXPECT_EQ(image.at(x, y), 2) << x << "," << y;
  }
  EXPECT_EQ(image.at(40, 40), 0) << "no grid lines: the cell's edge stays black";
  EXPECT_EQ(image.at(45, 42), 0) << "the next cell is empty";
  // The preview shows one pixel per cell from (538, 77), so cell (10, 10) is at (538 + 10, 77 +
  // 10).
  EXPECT_EQ(image.at(548, 87), 2) << "preview pixel of cell (10, 10)";
  EXPECT_EQ(image.at(549, 87), 0);
  EXPECT_EQ(image.at(445, 140), 2) << "the colour sample shows colour 2";
  ASSERT_EQ(image.palette.size(), 256u);
  // The palette levels run from 0 to 63 and the PNG's from 0 to 255: 31 * 255 / 63 rounds to 125
  // and 32 * 255 / 63 to 130.
  const std::array<std::uint8_t, 3> grey = {125, 125, 130};  // levels 31, 31, 32
  EXPECT_EQ(image.palette[254], grey);
}

TEST(Program, EscAnsweredYesEndsTheRun) {
  // The shot comes between Esc and the answering click, so it catches the question while it is
  // still open.
  HeadlessRun run(
      "move 10 10\nkey Esc\nshot asking.png\nmove 580 120\nclick 560 100\nmove 100 100\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kTranscript);
  const test::IndexedImage image = run.Shot("asking.png");
  // The question box over the preview: its blank cells in the panel grey,
  // the question's leading blank on black.
  for (int y = 93; y <= 106; ++y) {
    for (int x = 548; x <= 555; ++x) EXPECT_EQ(image.at(x, y), 254) << x << "," << y;
    for (int x = 556; x <= 563; ++x) EXPECT_EQ(image.at(x, y), 0) << x << "," << y;
  }
}

TEST(Program, MalformedScriptIsRefusedBeforeAnythingRuns) {
  HeadlessRun run("move 10 10\nbogus 1 2\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;
}

TEST(Program, BadMachineListIsRefusedBeforeAnythingRuns) {
  HeadlessRun run("", "--machine cpu=fast");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "brixo: --machine: machine profile item \"cpu=fast\": bad value \"fast\" for cpu\n");
}

TEST(Program, ScriptThatNeverOffersTheAwaitedInputStalls) {
  // The question waits for a click; the script offers only a key.
  HeadlessRun run("move 10 10\nkey Esc\nkey a\n");
  // A script with events left, none of the awaited kind, ends with status 3. One that is simply
  // used up ends the run normally with 0.
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("script stalled at line 3"), std::string::npos) << run.err;
}

TEST(Program, SmallVideoMemoryIsRefusedWithStatusZero) {
  HeadlessRun run("", kMachine + ",vram=255");
  // The refusal counts as a normal end, so the status alone can't show it. The message must be
  // there, and the mode line that would follow a passed check must not.
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("NOT ENOUGH VID MEMORY TO RUN\n"
                         "I detect that you have 255k bytes of vid memory\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("Running in 640 x 480 mode"), std::string::npos);
}

struct CommandLineCase {
  const char* name;
  const char* args;
  int status;
  const char* out;  // all of stdout, or with `out_part` a line it holds
  const char* err;  // the message stderr opens with ("" when it stays empty)
  bool out_part = false;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

constexpr const char* kTryHelp = "\nTry 'brixo --help' for more information.\n";

TEST_P(CommandLine, AnswersWithoutStartingTheEditor) {
  const CommandLineCase& c = GetParam();
  test::TempDir dir;
  std::string out;
  std::string err;
  EXPECT_EQ(test::RunBrixo(dir.path(), c.args, &out, &err), c.status) << err;
  if (c.out_part) {
    // rfind with position 0 matches only at the very start, so this is a prefix test. The searched
    // help line opens with a newline, which ties it to the start of a line.
    EXPECT_EQ(out.rfind("Usage: brixo ", 0), 0u) << out;
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
  } else {
    EXPECT_EQ(out, c.out);
  }
  // An empty prefix would match any stderr, so the case of no message needs its own exact
  // comparison.
  if (*c.err == '\0') {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
    EXPECT_NE(err.find(kTryHelp), std::string::npos) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    testing::Values(CommandLineCase{"version", "--version", 0, "brixo 0.1.0\n", ""},
                    CommandLineCase{"help", "--help", 0,
                                    "\n  --headless       run without a window", "", true},
                    CommandLineCase{"headless_needs_script", "--headless", 2, "",
                                    "brixo: --headless needs --script FILE"},
                    CommandLineCase{"script_needs_headless", "--script run.txt", 2, "",
                                    "brixo: --script needs --headless"},
                    CommandLineCase{"unknown_option", "--frobnicate", 2, "",
                                    "brixo: unknown argument '--frobnicate'"},
                    CommandLineCase{"bad_scale", "--scale 0", 2, "",
                                    "brixo: --scale needs a whole number of at least 1, not '0'"},
                    CommandLineCase{"value_for_a_flag", "--headless=yes", 2, "",
                                    "brixo: option '--headless' takes no value"}),
    [](const testing::TestParamInfo<CommandLineCase>& p) { return std::string(p.param.name); });

// HeadlessRun always writes its script, so this test calls RunBrixo itself. The message is
// compared whole: unlike the command line errors above, it carries no --help hint.
TEST(Program, MissingScriptFileIsNamedBeforeAnythingRuns) {
  test::TempDir dir;
  std::string out;
  std::string err;
  EXPECT_EQ(test::RunBrixo(dir.path(), "--headless --script nowhere.txt", &out, &err), 2);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "brixo: cannot read the script 'nowhere.txt'\n");
}

// The file faults of the reliability checks exist only in their test build:
// the shipped program neither offers, nor takes, nor holds them.
TEST(Program, HasNoFileFaultHooks) {
  constexpr const char* kFaultKeys[] = {"killwrite", "vanish", "rodir"};
  test::TempDir dir;
  std::string out;
  std::string err;
  // Stops the test if help fails, since the searches below would also succeed on empty output.
  ASSERT_EQ(test::RunBrixo(dir.path(), "--help", &out, &err), 0);
  for (const char* key : kFaultKeys) EXPECT_EQ(out.find(key), std::string::npos) << key;

  for (const char* item : {"killwrite=0", "vanish=1", "rodir=1"}) {
    const HeadlessRun run("", kMachine + "," + item);
    EXPECT_EQ(run.status, 2) << item;
    EXPECT_EQ(run.out, "") << item;
    // With a char pointer, the second argument is a count from the start: in "killwrite=0" the '='
    // is at index 9, so the key is the first 9 characters. With a std::string it would be a
    // starting position instead.
    const std::string key(item, std::string_view(item).find('='));
    EXPECT_EQ(run.err, "brixo: --machine: machine profile item \"" + std::string(item) +
                           "\": unknown key \"" + key + "\"\n");
  }

  std::ifstream file(BRIXO_BINARY, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string program((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  // A file that could not be opened reads as empty and would pass every search below.
  ASSERT_FALSE(program.empty());
  for (const char* key : kFaultKeys) EXPECT_EQ(program.find(key), std::string::npos) << key;
}

TEST(Program, WindowWithoutADisplayNamesHeadlessAndExitsWithOne) {
  // No way to any display server for the child; a window that opened anyway
  // would wait for input, so the run is bounded.
  test::TempDir dir;
  // The runtime directory is set to the fresh one, so no Wayland socket is found there by its
  // default name. If the 60 seconds run out, timeout exits with 124, which fails the check for
  // status 1.
  const std::string cmd = "cd '" + dir.path() +
                          "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                          "XDG_RUNTIME_DIR='" +
                          dir.path() + "' timeout 60 '" BRIXO_BINARY "' </dev/null >out.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  const std::string all = dir.Read("out.txt");
  EXPECT_NE(all.find("--headless"), std::string::npos) << all;
  // The first newline must also be the last character, which allows just one line. Empty output
  // would satisfy this too, as size() - 1 wraps round to npos, but the search for "--headless"
  // above rules it out.
  EXPECT_EQ(all.find('\n'), all.size() - 1) << "one line: " << all;
}

}  // namespace
}  // namespace brixo
