// Headless scripts for the panel's file commands, built step by step, with
// screenshots into a folder of their own (so that the editor's folder holds
// only what the editor writes).
#pragma once

#include <string>
#include <vector>

namespace brixo::test {

class EditorScript {
 public:
  explicit EditorScript(std::string shots_dir);

  const std::string& text() const { return text_; }
  std::string ShotPath(const std::string& name) const { return shots_ + "/" + name; }

  // Any script line.
  EditorScript& Line(const std::string& line);
  // A screenshot of the screen as it stands at the next poll.
  EditorScript& Shot(const std::string& name);
  // Swatch 2 as the current colour, then a click on the grid cell.
  EditorScript& PaintCell(int column, int row);
  // The Frame button: the next slot.
  EditorScript& NextFrame();
  // A button of the panel clicked at (x, y).
  EditorScript& Click(int x, int y);
  // A command that opens the name entry (PAL, Extract, Load FME): pressed,
  // then `name` typed over "Filename" and Enter. The main loop's pass that
  // runs the command reads one key first, so a spare key goes before.
  EditorScript& NameCommand(int x, int y, const std::string& name);
  // The same with the entry's keys given as script lines ("type ...",
  // "key ..."); Enter closes the entry unless the keys end it with Esc.
  EditorScript& NameKeys(int x, int y, const std::vector<std::string>& keys);
  // The title entry of Save: the 17 characters typed, then Enter.
  EditorScript& Title(const std::string& title);
  // Answers the question box that is about to open (Yes or No), with a
  // screenshot of it first when `shot` is given. The button stays down.
  EditorScript& Answer(bool yes, const std::string& shot = "");
  // What follows an answer: the button's release, or, when the command is
  // to report a failure, a screenshot of the message box and its dismissal.
  EditorScript& Release();
  EditorScript& Message(const std::string& shot);

  // Panel buttons.
  static constexpr int kSaveX = 615, kSaveY = 37;
  static constexpr int kLoadX = 567, kLoadY = 37;
  static constexpr int kPalX = 519, kPalY = 157;
  static constexpr int kExtractX = 570, kExtractY = 291;
  static constexpr int kLoadFmeX = 570, kLoadFmeY = 321;

 private:
  std::string shots_;
  std::string text_;
};

}  // namespace brixo::test
