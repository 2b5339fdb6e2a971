/*
 * Runs the start-up hardware detection on simulated machines and checks what it prints, whether it
 * ends the program and what it records about video memory. DetectOn gives each profile a fresh
 * editor and turns the outcome into a CheckRun, which the table tests compare with expected lines
 * or values. A last test looks at the key queue that detection leaves behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/rig.h"
#include "sysdetec/detect_machine.h"

namespace brixo {
namespace {

constexpr const char* kCheck = "\xE2\x88\x9A";  // the check mark as UTF-8

std::string Check(const std::string& rest) { return std::string(kCheck) + rest; }

// Lets a captureless lambda alter a default profile, so a table row spells out just what differs
// from the default machine.
platform::MachineProfile Machine(void (*change)(platform::MachineProfile&)) {
  platform::MachineProfile p;
  change(p);
  return p;
}

// What one detection run left behind. The status stays -1 unless ProgramExit was thrown, which
// keeps a normal return apart from an exit with status 0.
struct CheckRun {
  std::string console;
  bool ended = false;
  int status = -1;
  int kb = 0;
  int memory_class = 0;
};

CheckRun DetectOn(const platform::MachineProfile& profile) {
  test::Rig rig("", profile);
  // Graphics mode is set first so that the check for text mode below proves detection switched
  // back itself.
  rig.kit->SetMode640();
  CheckRun run;
  try {
    DetectMachine(*rig.ed);
  } catch (const platform::ProgramExit& e) {
    // The exit arrives as an exception, so the console and the editor's fields can still be read
    // after the program has "ended".
    run.ended = true;
    run.status = e.status;
  }
  EXPECT_EQ(rig.kit->display().mode(), platform::VideoMode::Text);
  run.console = rig.Console();
  run.kb = rig.ed->program.VideoMemoryKB;
  run.memory_class = rig.ed->program.VideoMemoryClass;
  return run;
}

// The last line gets its newline too, so the comparison also fixes how the output ends.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

struct TranscriptCase {
  const char* name;
  platform::MachineProfile profile;
  std::vector<std::string> lines;
  bool ends;
};

// Rows hold the whole console text in print order, so a run that stops early also proves that no
// later probe printed. Without an XMS driver, for example, the CPU and video memory lines appear,
// then the refusal, and no mouse line follows.
TEST(DetectMachineTest, TranscriptsForEachMachine) {
  const std::string cpu586 = Check(" 80586 CPU detected");
  const std::string vram1024 = Check(" 1024 kB video mem detected");
  const std::string xms = Check(" XMS manager installed 16384 kBytes available");
  const TranscriptCase kCases[] = {
      {"486 with a serial mouse",
       Machine([](platform::MachineProfile& p) {
         p.cpu = 486;
         // The expected text says 4096 kBytes, 1024 more than the block set here.
         p.xms_block_kb = 3072;
         p.buttons = 2;
         p.mouse_type = 2;
       }),
       {Check(" 80486 CPU detected"), vram1024,
        Check(" XMS manager installed 4096 kBytes available"),
        Check(" MS comp 2 button serial mouse version 8.20 detected")},
       false},
      {"default machine",
       {},
       {cpu586, vram1024, xms, Check(" MS comp 3 button PS/2 mouse version 8.20 detected")},
       false},
      {"card 21",
       Machine([](platform::MachineProfile& p) { p.card = 21; }),
       {"Sorry, unable to identify video card or it is not a SuperVGA video adapter."},
       true},
      {"card 0",
       Machine([](platform::MachineProfile& p) { p.card = 0; }),
       {"Sorry, unable to identify video card or it is not a SuperVGA video adapter."},
       true},
      {"286",
       Machine([](platform::MachineProfile& p) { p.cpu = 286; }),
       {Check(" 80286 CPU detected"), "Sorry, this program requires a 80386 or better processor."},
       true},
      {"no video memory",
       Machine([](platform::MachineProfile& p) { p.vram_kb = 0; }),
       {cpu586, Check(" 0 kB video mem detected")},
       true},
      {"no XMS driver",
       Machine([](platform::MachineProfile& p) { p.xms_driver = false; }),
       {cpu586, vram1024, "No memory manager was found"},
       true},
      {"no free XMS block",
       Machine([](platform::MachineProfile& p) { p.xms_block_kb = 0; }),
       {cpu586, vram1024, Check(" XMS manager installedAll XMS Handles are being used")},
       true},
      {"no mouse",
       Machine([](platform::MachineProfile& p) { p.buttons = 0; }),
       {cpu586, vram1024, xms, "No MS comp mouse detected."},
       true},
      {"mouse type 7",
       Machine([](platform::MachineProfile& p) { p.mouse_type = 7; }),
       {cpu586, vram1024, xms, Check(" MS comp 3 button unknown type version 8.20 detected")},
       false},
      {"bus mouse, driver 6.3",
       Machine([](platform::MachineProfile& p) {
         p.mouse_type = 1;
         p.mouse_major = 6;
         // Minor version 3 must print as 6.3, without padding to two digits.
         p.mouse_minor = 3;
       }),
       {cpu586, vram1024, xms, Check(" MS comp 3 button bus mouse version 6.3 detected")},
       false},
      {"card 1, 386",
       Machine([](platform::MachineProfile& p) {
         // Cards 1 and 20 pass while 0 and 21 are refused above, so these rows pin both ends of
         // the accepted range.
         p.card = 1;
         p.cpu = 386;
         p.mouse_type = 3;
       }),
       {Check(" 80386 CPU detected"), vram1024, xms,
        Check(" MS comp 3 button Inport mouse version 8.20 detected")},
       false},
      {"card 20, HP mouse",
       Machine([](platform::MachineProfile& p) {
         p.card = 20;
         p.mouse_type = 5;
       }),
       {cpu586, vram1024, xms, Check(" MS comp 3 button HP mouse version 8.20 detected")},
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CheckRun run = DetectOn(c.profile);
    EXPECT_EQ(run.console, Lines(c.lines));
    EXPECT_EQ(run.ended, c.ends);
    // Turning a machine down still exits with status 0, so the status alone does not tell a caller
    // why the run ended.
    if (c.ends) {
      EXPECT_EQ(run.status, 0);
    }
  }
}

TEST(DetectMachineTest, VideoMemoryClassThresholds) {
  struct Case {
    int kb, memory_class;
  };
  // The sizes sit on both sides of each step: 255 kB is class 1 and 256 is class 2, 511 and 512
  // divide 2 from 3, 1023 and 1024 divide 3 from 4, and 2047 and 2048 divide 4 from 5. Zero is
  // left to the transcripts, since it ends the program.
  constexpr Case kCases[] = {{1, 1},    {255, 1},  {256, 2},  {511, 2},  {512, 3},
                             {1023, 3}, {1024, 4}, {2047, 4}, {2048, 5}, {4096, 5}};
  for (const auto& c : kCases) {
    platform::MachineProfile p;
    p.vram_kb = c.kb;
    const CheckRun run = DetectOn(p);
    EXPECT_FALSE(run.ended) << c.kb;
    EXPECT_EQ(run.kb, c.kb);
    EXPECT_EQ(run.memory_class, c.memory_class) << c.kb;
  }
}

TEST(DetectMachineTest, ThirtyFourTypedAheadKeysAreDiscarded) {
  // The typed text is 26 letters and 8 digits, 34 keys. Reading Z next shows that detection
  // removed those and stopped before the following key.
  test::Rig rig("type abcdefghijklmnopqrstuvwxyz01234567\nkey Z\n");
  DetectMachine(*rig.ed);
  EXPECT_EQ(rig.kit->InKey(), "Z");
}

}  // namespace
}  // namespace brixo
