#include "sysdetec/detect_machine.h"

#include <cstdlib>
#include <string>

namespace brixo {
namespace {

// Code 251 of code page 437, the check mark that opens a passed check's
// line, written to the console as UTF-8.
constexpr const char* kCheck = "\xE2\x88\x9A";

// Keys typed ahead of the start are thrown away by this many polls.
constexpr int kDiscardedKeyPolls = 34;

constexpr int kFirstKnownCard = 1;
constexpr int kLastKnownCard = 20;
constexpr int kOldestProcessor = 386;

// The decimal digits of a number, without sign or blanks.
std::string Digits(long n) { return std::to_string(std::labs(n)); }

const char* MouseTypeName(int type) {
  switch (type) {
    case 1:
      return "bus mouse";
    case 2:
      return "serial mouse";
    case 3:
      return "Inport mouse";
    case 4:
      return "PS/2 mouse";
    case 5:
      return "HP mouse";
    default:
      return "unknown type";
  }
}

std::int16_t MemoryClass(int kb) {
  if (kb > 2047) return 5;
  if (kb > 1023) return 4;
  if (kb > 511) return 3;
  if (kb > 255) return 2;
  return 1;
}

}  // namespace

void DetectMachine(Editor& ed) {
  platform::Kit& kit = ed.kit;
  platform::Console& console = kit.console();
  kit.SetTextMode();
  console.Clear();
  for (int i = 0; i < kDiscardedKeyPolls; ++i) kit.InKey();

  const int card = kit.IdentifyCard();
  if (card < kFirstKnownCard || card > kLastKnownCard) {
    console.PrintLine(
        "Sorry, unable to identify video card or it is not a SuperVGA video adapter.");
    EndProgram(0);
  }

  const int cpu = kit.DetectProcessor();
  console.PrintLine(std::string(kCheck) + " 80" + Digits(cpu) + " CPU detected");
  if (cpu < kOldestProcessor) {
    console.PrintLine("Sorry, this program requires a 80386 or better processor.");
    EndProgram(0);
  }

  const int memory = kit.VideoMemorySize();
  ed.program.VideoMemoryKB = static_cast<std::int16_t>(memory);
  console.PrintLine(std::string(kCheck) + " " + Digits(memory) + " kB" + " video mem detected");
  if (memory < 1) EndProgram(0);
  ed.program.VideoMemoryClass = MemoryClass(memory);

  int xms_ok = 0, free_handles = 0;
  long largest_kb = 0;
  kit.XmsQuery(xms_ok, largest_kb, free_handles);
  if (xms_ok != 1) {
    console.PrintLine("No memory manager was found");
    EndProgram(0);
  }
  console.Print(std::string(kCheck) + " XMS manager installed");
  if (largest_kb <= 0) {
    console.PrintLine("All XMS Handles are being used");
    EndProgram(0);
  }
  // The figure printed is the largest block plus 1024, kept so that the line
  // reads as it always has; the check itself only needs a non-empty block.
  console.PrintLine(" " + std::to_string(largest_kb + 1024) + " kBytes available");

  const int buttons = kit.MouseReset();
  if (buttons <= 0) {
    console.PrintLine("No MS comp mouse detected.");
    EndProgram(0);
  }
  int major = 0, minor = 0, type = 0, irq = 0;
  kit.MouseInfo(major, minor, type, irq);
  const std::string version = " version " + Digits(major) + "." + Digits(minor) + " detected";
  console.PrintLine(std::string(kCheck) + " MS comp " + Digits(buttons) + " button " +
                    MouseTypeName(type) + version);
}

}  // namespace brixo
