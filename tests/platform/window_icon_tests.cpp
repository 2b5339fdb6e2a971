// The window icon against the project's icon file: each filled rectangle of
// packaging/brixo.svg shows in its colour where no later one covers it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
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

// The <rect> elements in painting order, with the fill of their own or of
// the group around them.
std::vector<SvgRect> ReadRects(const std::string& svg) {
  std::vector<SvgRect> rects;
  const std::regex tag(R"(<(/?)(g|rect)\b([^>]*)>)");
  const std::regex fill(R"(fill="#([0-9a-fA-F]{6})\")");
  auto number = [](const std::string& attrs, const char* name) {
    const std::regex r(std::string("\\b") + name + R"re(="([0-9.]+)")re");
    std::smatch m;
    return std::regex_search(attrs, m, r) ? std::stoi(m[1]) : 0;
  };
  std::string group_fill;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator();
       ++it) {
    const std::string attrs = (*it)[3];
    std::smatch m;
    const bool has_fill = std::regex_search(attrs, m, fill);
    if ((*it)[2] == "g") {
      group_fill = (*it)[1] == "/" ? "" : (has_fill ? m[1].str() : "");
      continue;
    }
    const std::string colour = has_fill ? m[1].str() : group_fill;
    rects.push_back({number(attrs, "x"), number(attrs, "y"), number(attrs, "width"),
                     number(attrs, "height"),
                     static_cast<std::uint32_t>(std::stoul(colour, nullptr, 16))});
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
