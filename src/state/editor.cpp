/*
 * Fits text to fixed-width fields and ends the program by throwing ProgramExit; FatalExit first
 * gives up the mouse and returns to text mode, so its report can be read.
 */
#include "state/editor.h"

#include <string>

namespace brixo {

std::string FixedText(std::string_view text, std::size_t n) {
  std::string out(text.substr(0, n));
  out.resize(n, ' ');
  return out;
}

void EndProgram(int status) { throw platform::ProgramExit{status}; }

void FatalExit(Editor& ed, const XmsFailure& failure) {
  platform::Kit& kit = ed.kit;
  kit.MouseExit();
  kit.WaitRetrace(25);
  kit.SetTextMode();
  kit.WaitRetrace(25);
  kit.console().Clear();
  kit.console().SetColour(3);
  kit.console().MoveCursor(1, 1);
  kit.console().PrintLine("VELDRAKE Brixo 95");
  if (failure.error_number != 0) {
    const int n = failure.error_number;
    std::string line = "XMS Error number";
    // The sign takes the blank's place: 5 gives "number 5", -5 gives "number-5".
    line += n < 0 ? "-" : " ";
    line += std::to_string(n < 0 ? -n : n);
    line += " ";
    line += failure.step;
    line += "   Please report";
    kit.console().PrintLine(line);
  }
  EndProgram(0);
}

}  // namespace brixo
