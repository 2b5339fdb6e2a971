// The window icon against the project's icon file: each filled rectangle of
// packaging/brixo.svg shows in its colour where no later one covers it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window_icon.h"

namespace brixo::platform {
namespace {

struct SvgRect {
  int x, y, w, h;
  std::uint32_t rgb;
};

// The value of attribute `name` in a tag's text, "" when it has none.
std::string Attribute(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  const std::size_t start = at + key.size();
  return tag.substr(start, tag.find('"', start) - start);
}

// The <rect> elements in painting order, with the fill of their own or of
// the group around them.
std::vector<SvgRect> ReadRects(const std::string& svg) {
  std::vector<SvgRect> rects;
  std::string group_fill;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    if (tag.rfind("</g", 0) == 0) {
      group_fill.clear();
    } else if (tag.rfind("<g", 0) == 0) {
      group_fill = Attribute(tag, "fill");
    } else if (tag.rfind("<rect", 0) == 0) {
      std::string fill = Attribute(tag, "fill");
      if (fill.empty()) fill = group_fill;
      rects.push_back({std::stoi(Attribute(tag, "x")), std::stoi(Attribute(tag, "y")),
                       std::stoi(Attribute(tag, "width")), std::stoi(Attribute(tag, "height")),
                       static_cast<std::uint32_t>(std::stoul(fill.substr(1), nullptr, 16))});
    }
  }
  return rects;
}

TEST(WindowIcon, DrawsTheRectanglesOfTheIconFile) {
  std::ifstream in(std::string(BRIXO_SOURCE_DIR) + "/packaging/brixo.svg");
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<SvgRect> rects = ReadRects(text.str());
  ASSERT_GE(rects.size(), 10u);
  const std::vector<std::uint32_t> icon = WindowIcon(64);
  ASSERT_EQ(icon.size(), 64u * 64u);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const SvgRect& r = rects[i];
    const int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    bool covered = false;
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      const SvgRect& o = rects[j];
      covered = covered || (cx >= o.x && cx < o.x + o.w && cy >= o.y && cy < o.y + o.h);
    }
    if (covered) continue;
    EXPECT_EQ(icon[static_cast<std::size_t>(cy * 64 + cx)], 0xFF000000u | r.rgb)
        << "rect " << i << " at (" << r.x << ", " << r.y << ")";
  }
  // Outside the rounded square the icon is transparent.
  EXPECT_EQ(icon[0], 0u);
  EXPECT_EQ(icon[64 * 64 - 1], 0u);
}

}  // namespace
}  // namespace brixo::platform
