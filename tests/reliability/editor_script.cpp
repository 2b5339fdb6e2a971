/*
 * Builds a headless editor script as text, one event a line. Each call appends to the same string
 * and returns the object, so calls chain in the order the events are to happen. Answer leaves the
 * mouse button down, so Title, Release or Message has to come after it to let the button go.
 */
#include "reliability/editor_script.h"

#include <utility>

namespace brixo::test {

EditorScript::EditorScript(std::string shots_dir) : shots_(std::move(shots_dir)) {
  // The first event is a mouse event, so that start-up's discard of
  // typed-ahead keys leaves the script's keys alone.
  Line("move 300 300");
}

EditorScript& EditorScript::Line(const std::string& line) {
  text_ += line + "\n";
  return *this;
}

EditorScript& EditorScript::Shot(const std::string& name) { return Line("shot " + ShotPath(name)); }

EditorScript& EditorScript::PaintCell(int column, int row) {
  Line("click 490 20");
  // A grid cell is 4 pixels wide, so cell (10, 10) is clicked at (41, 41), one pixel inside its
  // corner.
  return Line("click " + std::to_string(4 * column + 1) + " " + std::to_string(4 * row + 1));
}

EditorScript& EditorScript::NextFrame() { return Click(547, 186); }

EditorScript& EditorScript::Click(int x, int y) {
  return Line("click " + std::to_string(x) + " " + std::to_string(y));
}

EditorScript& EditorScript::NameCommand(int x, int y, const std::string& name) {
  std::string typed = name;
  // Spaces cover the rest of the old entry: "OLD" is typed with five of them. A name of 8 or more
  // characters goes in uncut.
  if (typed.size() < 8) typed.resize(8, ' ');
  return NameKeys(x, y, {"type " + typed});
}

EditorScript& EditorScript::NameKeys(int x, int y, const std::vector<std::string>& keys) {
  Line("press " + std::to_string(x) + " " + std::to_string(y) + " left");
  Line("key x");
  for (const std::string& key : keys) Line(key);
  if (keys.empty() || keys.back() != "key Esc") Line("key Enter");
  return Line("release");
}

EditorScript& EditorScript::Title(const std::string& title) {
  std::string typed = title;
  typed.resize(17, ' ');
  Line("type " + typed);
  Line("key Enter");
  return Line("release");
}

EditorScript& EditorScript::Answer(bool yes, const std::string& shot) {
  if (!shot.empty()) Shot(shot);
  Line("move 580 120");
  return Line(yes ? "press 560 100 left" : "press 600 100 left");
}

EditorScript& EditorScript::Release() { return Line("release"); }

EditorScript& EditorScript::Message(const std::string& shot) {
  Shot(shot);
  Line("release");
  Line("move 580 120");
  return Line("click 560 100");
}

}  // namespace brixo::test
