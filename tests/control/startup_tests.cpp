// Start-up and shutdown: the console transcripts of whole runs for the
// machine profiles and thresholds, the register and screen the main loop
// starts from, and the ways a run ends.
#include <gtest/gtest.h>

#include <string>

#include "control/started_editor.h"
#include "control/startup.h"
#include "platform/display.h"

namespace brixo {
namespace {

using test::StartedEditor;

constexpr const char* kPlentyOfDisk = "disk=10000000000";

// The machine check's lines for a machine that passes it.
std::string CheckLines(int vram_kb = 1024, long largest_xms_kb = 15360) {
  return "√ 80586 CPU detected\n√ " + std::to_string(vram_kb) +
         " kB video mem detected\n√ XMS manager installed " +
         std::to_string(largest_xms_kb + 1024) +
         " kBytes available\n√ MS comp 3 button PS/2 mouse version 8.20 detected\n";
}

const std::string kStarting = "Running in 640 x 480 mode\nAllocating XMS\n";
const std::string kTitle = "VELDRAKE Brixo 95\n";

platform::MachineProfile Machine(const std::string& list) {
  std::string error;
  auto profile = platform::ParseMachineProfile(list, &error);
  EXPECT_TRUE(profile.has_value()) << list << ": " << error;
  return profile.value_or(platform::MachineProfile{});
}

// A whole run in a fresh directory; returns the exit status.
int RunWhole(test::Rig& rig) { return RunEditor(*rig.ed); }

struct TranscriptCase {
  const char* name;
  std::string machine;
  std::string transcript;
};

void PrintTo(const TranscriptCase& c, std::ostream* os) { *os << c.name; }

class Transcript : public testing::TestWithParam<TranscriptCase> {};

// With a script that offers nothing, the run starts, ends at the main loop's
// first poll and shuts down; every end prints its lines and exits with 0.
TEST_P(Transcript, OfAWholeRun) {
  const TranscriptCase& c = GetParam();
  test::TempDir dir;
  test::Rig rig("", Machine(c.machine));
  EXPECT_EQ(RunWhole(rig), 0);
  EXPECT_EQ(rig.Console(), c.transcript);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, Transcript,
    testing::Values(
        TranscriptCase{"default", kPlentyOfDisk, CheckLines() + kStarting + kTitle},
        TranscriptCase{"vram_255_refused", std::string(kPlentyOfDisk) + ",vram=255",
                       CheckLines(255) + "NOT ENOUGH VID MEMORY TO RUN\n"
                                         "I detect that you have 255k bytes of vid memory\n"},
        TranscriptCase{"vram_256_runs", std::string(kPlentyOfDisk) + ",vram=256",
                       CheckLines(256) + kStarting + kTitle},
        TranscriptCase{
            "disk_1999999_warns", "disk=1999999",
            CheckLines() + kStarting + "[Low Drive Space]\n1999999 Bytes Free\n" + kTitle},
        TranscriptCase{"disk_2000000_quiet", "disk=2000000", CheckLines() + kStarting + kTitle},
        TranscriptCase{"disk_beyond_32_bits_quiet", "disk=68719476736",
                       CheckLines() + kStarting + kTitle},
        TranscriptCase{"xms_too_small_for_frame", std::string(kPlentyOfDisk) + ",xms=100",
                       CheckLines(1024, 100) + kStarting + "CANT ALLOC FRAME\n" + kTitle +
                           "XMS Error number 162 FRAME DEALLOC   Please report\n"},
        TranscriptCase{"xms_too_small_for_grclr", std::string(kPlentyOfDisk) + ",xms=900",
                       CheckLines(1024, 900) + kStarting + "CANT ALLOC GRCLR\n" + kTitle +
                           "XMS Error number 162 GRCLR DEALLOC   Please report\n"},
        TranscriptCase{"cpu_286_ends_in_the_check", std::string(kPlentyOfDisk) + ",cpu=286",
                       "√ 80286 CPU detected\n"
                       "Sorry, this program requires a 80386 or better processor.\n"}),
    [](const testing::TestParamInfo<TranscriptCase>& p) { return std::string(p.param.name); });

// The number of XMS calls a run makes up to the main loop.
long CallsThroughStartup() {
  StartedEditor s("", Machine(kPlentyOfDisk));
  return s.kit().xms().calls();
}

struct ReleaseCase {
  const char* name;
  int release;  // 1 the FRAME area's, 2 the GRCLR area's
  const char* message;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class FailedRelease : public testing::TestWithParam<ReleaseCase> {};

// A release that fails at shutdown reports itself under the title and ends
// the run there: after a failed FRAME release GRCLR is not released.
TEST_P(FailedRelease, AtShutdownPrintsTheErrorLine) {
  const ReleaseCase& c = GetParam();
  const long startup_calls = CallsThroughStartup();
  ASSERT_GT(startup_calls, 0);
  const long failing = startup_calls + c.release;
  test::TempDir dir;
  test::Rig rig(
      "", Machine(std::string(kPlentyOfDisk) + ",xmsfail=" + std::to_string(failing) + ":162"));
  EXPECT_EQ(RunWhole(rig), 0);
  EXPECT_EQ(rig.Console(), CheckLines() + kStarting + kTitle + "XMS Error number 162 " + c.message +
                               "   Please report\n");
  EXPECT_EQ(rig.kit->xms().calls(), failing) << "nothing is released after the failure";
}

INSTANTIATE_TEST_SUITE_P(Areas, FailedRelease,
                         testing::Values(ReleaseCase{"frame", 1, "FRAME DEALLOC"},
                                         ReleaseCase{"grclr", 2, "GRCLR DEALLOC"}),
                         [](const testing::TestParamInfo<ReleaseCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(Shutdown, AfterAConfirmedQuitShowsTheTitleAloneInTextMode) {
  test::TempDir dir;
  test::Rig rig("move 10 10\nkey Esc\nmove 580 120\nclick 560 100\n", Machine(kPlentyOfDisk));
  EXPECT_EQ(RunWhole(rig), 0);
  EXPECT_EQ(rig.Console(), CheckLines() + kStarting + kTitle);
  EXPECT_EQ(rig.ed->program.QuitRequested, 1);
  EXPECT_EQ(rig.kit->display().mode(), platform::VideoMode::Text);
  EXPECT_FALSE(rig.kit->mouse_entered());
}

TEST(Shutdown, InputEndingInsideADialogShutsDownNormally) {
  test::TempDir dir;
  test::Rig rig("move 10 10\nkey Esc\n", Machine(kPlentyOfDisk));
  EXPECT_EQ(RunWhole(rig), 0);
  EXPECT_EQ(rig.Console(), CheckLines() + kStarting + kTitle);
  EXPECT_EQ(rig.ed->program.QuitRequested, 0);
  EXPECT_EQ(rig.kit->display().mode(), platform::VideoMode::Text);
}

TEST(Startup, WithoutPackFilesReachesTheLoopInItsStartState) {
  StartedEditor s("", Machine(kPlentyOfDisk));
  const Editor& ed = s.ed();
  EXPECT_EQ(ed.files.FileNumber, 200) << "the search tried 1..200 and found nothing";
  EXPECT_EQ(ed.store.CurrentFrame, 1);
  EXPECT_EQ(ed.colour.CurrentColour, 0);
  EXPECT_EQ(ed.colour.MarkedSwatch, 0);
  EXPECT_EQ(ed.anim.AnimStart, 1);
  EXPECT_EQ(ed.anim.AnimEnd, 32);
  EXPECT_EQ(ed.anim.AnimDelay, 8);
  EXPECT_EQ(ed.anim.AnimLoops, 3);
  EXPECT_EQ(ed.store.InsertTarget, 1);
  EXPECT_EQ(ed.files.PalName, "RIDAVIZ");
  EXPECT_EQ(ed.program.VideoMemoryKB, 1024);
  EXPECT_EQ(ed.program.VideoMemoryClass, 4);
  EXPECT_EQ(ed.store.FrameCount, 0);
  EXPECT_NE(ed.store.FrameHandle, 0);
  EXPECT_NE(ed.store.GridHandle, 0);

  EXPECT_EQ(s.kit().display().mode(), platform::VideoMode::Mode640);
  EXPECT_TRUE(s.kit().mouse_entered());
  EXPECT_FALSE(s.kit().mouse_visible()) << "the first idle pass shows the pointer";

  // The palette the mode set left in the display, with the panel colours.
  const platform::PaletteArray& vga = platform::DefaultVgaPalette();
  for (std::size_t i = 0; i < 762; ++i) ASSERT_EQ(ed.colour.PaletteBytes[i], vga[i]) << i;
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(ed.colour.PaletteBytes[762 + i], UiColourBytes[i]);
    EXPECT_EQ(s.kit().display().dac()[762 + i], UiColourBytes[i]);
  }

  // The second colour panel drawing put the selection mark on swatch 0: its
  // outline is the swatch grid's grey XORed with cyan.
  EXPECT_EQ(s.Pixel(472, 18), kPanelGrey ^ kPanelCyan);
  EXPECT_EQ(s.Pixel(475, 22), kPanelGrey ^ kPanelCyan);
  EXPECT_EQ(s.Pixel(486, 18), kPanelGrey) << "swatch 1 carries no mark";
  // Grid and preview borders.
  EXPECT_EQ(s.Pixel(0, 200), kPanelCyan);
  EXPECT_EQ(s.Pixel(536, 100), kPanelCyan);
}

TEST(Startup, WithoutPackFilesTakesTheStartupPaletteFile) {
  test::TempDir dir;
  std::string pal(768, '\0');
  pal[3 * 5] = 1;
  pal[3 * 5 + 1] = 2;
  pal[3 * 5 + 2] = 3;
  dir.Write("ridaviz.pal", pal);
  test::Rig rig("", Machine(kPlentyOfDisk));
  Startup(*rig.ed);
  const auto& bytes = rig.ed->colour.PaletteBytes;
  EXPECT_EQ(bytes[15], 1);
  EXPECT_EQ(bytes[16], 2);
  EXPECT_EQ(bytes[17], 3);
  EXPECT_EQ(bytes[3 * 7], 0) << "entries come from the file, not the display";
  EXPECT_EQ(rig.kit->display().dac()[17], 3);
}

}  // namespace
}  // namespace brixo

namespace brixo {
namespace {

// A pack of no frames: the title, the count 0 and a palette of zeros.
std::string EmptyPack(const std::string& title) {
  return FixedText(title, 17) + std::string(2, '\0') + std::string(768, '\0');
}

TEST(Startup, OnAnOpenedPackStopsFileNumOnItAndLoadsIt) {
  test::TempDir dir;
  dir.Write("3.PAC", EmptyPack("THREE"));
  dir.Write("7.PAC", EmptyPack("SEVEN"));
  for (const auto& [open, number, title] :
       {std::tuple{7, 7, "SEVEN"}, std::tuple{0, 3, "THREE"}, std::tuple{3, 3, "THREE"}}) {
    test::Rig rig("", Machine(kPlentyOfDisk));
    Startup(*rig.ed, OpenedFile{.pack = open, .frame = "", .palette = ""});
    EXPECT_EQ(rig.ed->files.FileNumber, number) << open;
    EXPECT_EQ(rig.ed->files.PacTitle, FixedText(title, 17)) << open;
  }
}

}  // namespace
}  // namespace brixo
