// The window's view of the screen: placement and letterbox, nearest-neighbour
// scaling of both modes, redrawing only what changed, and the way back from
// a window pixel to a screen pixel, and plans that compare only the columns
// drawn against plans that compare whole rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "platform/window_view.h"

namespace brixo::platform {
namespace {

TEST(WindowView, FitPlacesTheScreenByWholeFactorsElseAt4To3) {
  struct Case {
    int width, height;
    ViewRect want;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},      {1280, 960, {0, 0, 1280, 960}},
      {1400, 1000, {60, 20, 1280, 960}}, {1000, 480, {180, 0, 640, 480}},
      {400, 400, {0, 50, 400, 300}},     {800, 300, {200, 0, 400, 300}},
  };
  for (const Case& c : cases) {
    const ViewRect got = FitView(c.width, c.height);
    EXPECT_EQ(got.x, c.want.x) << c.width << "x" << c.height;
    EXPECT_EQ(got.y, c.want.y) << c.width << "x" << c.height;
    EXPECT_EQ(got.w, c.want.w) << c.width << "x" << c.height;
    EXPECT_EQ(got.h, c.want.h) << c.width << "x" << c.height;
  }
  EXPECT_EQ(FitScale(1920, 1040), 2);
  EXPECT_EQ(FitScale(2560, 1400), 2);
  EXPECT_EQ(FitScale(3840, 2100), 4);
  EXPECT_EQ(FitScale(600, 400), 1);
}

// A 32-bit window buffer; colours map to 0xRRGGBB.
struct Window {
  Window(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), 0xdeadbeef) {}
  ViewTarget Target() {
    return ViewTarget{reinterpret_cast<std::uint8_t*>(pixels.data()), width * 4, 4, width, height};
  }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  int width, height;
  std::vector<std::uint32_t> pixels;
};

std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

// The window colour of a palette index as the display's DAC gives it.
std::uint32_t Shown(const Display& display, int index) {
  const auto& dac = display.dac();
  const std::size_t i = static_cast<std::size_t>(index) * 3;
  return Rgb(ExpandLevel(dac[i]), ExpandLevel(dac[i + 1]), ExpandLevel(dac[i + 2]));
}

TEST(WindowView, FirstUpdateDrawsScaledScreenAndBlackBars) {
  Display display;
  display.SetMode640();
  display.DrawPoint(kSet, 4, 0, 0);
  display.DrawPoint(kSet, 14, 639, 479);
  Window window(1400, 1000);  // view at (60, 20), factor 2
  WindowView view;
  const ViewRect changed = view.Update(display, window.Target(), Rgb);
  EXPECT_EQ(changed.w, 1400);
  EXPECT_EQ(changed.h, 1000);
  EXPECT_EQ(window.at(0, 0), 0u);  // letterbox
  EXPECT_EQ(window.at(1399, 999), 0u);
  EXPECT_EQ(window.at(59, 20), 0u);
  for (const auto& [x, y] : {std::pair{60, 20}, {61, 21}}) {
    EXPECT_EQ(window.at(x, y), Shown(display, 4)) << x << "," << y;
  }
  EXPECT_EQ(window.at(62, 20), Shown(display, 0));
  EXPECT_EQ(window.at(1339, 979), Shown(display, 14));
  EXPECT_EQ(window.at(1338, 978), Shown(display, 14));
  EXPECT_EQ(window.at(1340, 979), 0u);
}

TEST(WindowView, LaterUpdatesRedrawOnlyWhatChanged) {
  Display display;
  display.SetMode640();
  Window window(1280, 960);
  WindowView view;
  view.Update(display, window.Target(), Rgb);
  EXPECT_EQ(view.Update(display, window.Target(), Rgb).w, 0);  // nothing changed

  display.DrawPoint(kSet, 4, 10, 20);
  display.DrawPoint(kSet, 4, 30, 25);
  window.pixels.assign(window.pixels.size(), 0x123456);  // marks what is not redrawn
  const ViewRect changed = view.Update(display, window.Target(), Rgb);
  EXPECT_EQ(changed.x, 20);
  EXPECT_EQ(changed.y, 40);
  EXPECT_EQ(changed.w, 42);  // columns 10..30, twice as wide
  EXPECT_EQ(changed.h, 12);  // rows 20..25
  EXPECT_EQ(window.at(20, 40), Shown(display, 4));
  EXPECT_EQ(window.at(61, 51), Shown(display, 4));
  // Rows 20 and 25 are bands of their own: what lies between stays untouched.
  ASSERT_EQ(view.changed_rects().size(), 2u);
  EXPECT_EQ(view.changed_rects()[0].x, 20);
  EXPECT_EQ(view.changed_rects()[0].w, 2);
  EXPECT_EQ(view.changed_rects()[1].y, 50);
  EXPECT_EQ(window.at(22, 40), 0x123456u);
  EXPECT_EQ(window.at(19, 40), 0x123456u);
  EXPECT_EQ(window.at(20, 52), 0x123456u);

  // A DAC change shows everywhere without a pixel change.
  PaletteArray dac{};
  dac[0] = 63;
  display.PaletteSet(dac, 0, 0);
  const ViewRect all = view.Update(display, window.Target(), Rgb);
  EXPECT_EQ(all.w, 1280);
  EXPECT_EQ(all.h, 960);
  EXPECT_EQ(window.at(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(window.at(1279, 959), Rgb(255, 0, 0));
}

// Changed rows next to each other form one band when their changes lie near
// each other; far apart on a row, or with rows between, they are apart. The
// bands cover every change however many there are.
TEST(WindowView, ChangesAreSentAsBandsThatCoverThem) {
  Display display;
  display.SetMode640();
  Window window(640, 480);
  WindowView view;
  view.Update(display, window.Target(), Rgb);

  display.FillBox(kSet, 4, 100, 10, 110, 20);  // one band
  display.DrawPoint(kSet, 4, 120, 21);         // joins it: next row, 10 columns off
  display.DrawPoint(kSet, 4, 600, 22);         // next row but far: a band of its own
  view.Update(display, window.Target(), Rgb);
  ASSERT_EQ(view.changed_rects().size(), 2u);
  const ViewRect first = view.changed_rects()[0];
  EXPECT_EQ(first.x, 100);
  EXPECT_EQ(first.y, 10);
  EXPECT_EQ(first.w, 21);
  EXPECT_EQ(first.h, 12);
  EXPECT_EQ(view.changed_rects()[1].x, 600);
  EXPECT_EQ(view.changed_rects()[1].y, 22);

  // A point on every other row: more bands than kept, the last one takes the rest.
  for (int y = 0; y < 100; y += 2) display.DrawPoint(kSet, 9, (y * 37) % 640, y);
  window.pixels.assign(window.pixels.size(), 0x123456);
  const ViewRect all = view.Update(display, window.Target(), Rgb);
  EXPECT_EQ(view.changed_rects().size(), WindowView::kMaxRects);
  for (int y = 0; y < 100; y += 2) {
    EXPECT_EQ(window.at((y * 37) % 640, y), Shown(display, 9)) << y;
  }
  EXPECT_EQ(all.y, 0);
  EXPECT_EQ(all.h, 99);
  for (const ViewRect& band : view.changed_rects()) {
    EXPECT_GE(band.x, all.x);
    EXPECT_GE(band.y, all.y);
    EXPECT_LE(band.x + band.w, all.x + all.w);
    EXPECT_LE(band.y + band.h, all.y + all.h);
  }
}

// A DAC change redraws only the pixels whose entries took a new colour.
TEST(WindowView, DacChangeRedrawsOnlyThePixelsOfTheChangedEntries) {
  Display display;
  display.SetMode640();
  display.DrawPoint(kSet, 4, 10, 20);
  display.DrawPoint(kSet, 4, 600, 300);
  display.DrawPoint(kSet, 5, 300, 200);
  Window window(640, 480);
  WindowView view;
  view.Update(display, window.Target(), Rgb);
  window.pixels.assign(window.pixels.size(), 0x123456);  // marks what is not redrawn

  PaletteArray dac = display.dac();
  dac[3 * 4] = 63;
  display.PaletteSet(dac, 4, 4);
  const ViewRect changed = view.Update(display, window.Target(), Rgb);
  EXPECT_EQ(changed.x, 10);
  EXPECT_EQ(changed.y, 20);
  EXPECT_EQ(changed.w, 591);
  EXPECT_EQ(changed.h, 281);
  ASSERT_EQ(view.changed_rects().size(), 2u);
  EXPECT_EQ(window.at(10, 20), Shown(display, 4));
  EXPECT_EQ(window.at(600, 300), Shown(display, 4));
  EXPECT_EQ(window.at(300, 200), 0x123456u);
  EXPECT_EQ(window.at(11, 20), 0x123456u);

  // Setting the same levels again changes no colour.
  display.PaletteSet(dac, 0, 255);
  EXPECT_EQ(view.Update(display, window.Target(), Rgb).w, 0);
}

// Every window pixel shows the screen pixel that ViewToScreen finds under
// it, or black outside the view. Any rectangle of the window can be drawn on
// its own, in memory of its own, as a backend that sends a band in strips
// does: it matches the same pixels of the whole window.
TEST(WindowView, DrawOfAnyPartMatchesTheWholeWindow) {
  struct Case {
    bool mode320;
    int width, height;
  };
  const Case cases[] = {
      {false, 1400, 1000},                    // factor 2 with bars on every side
      {false, 640, 480},   {true, 700, 500},  // 320 x 200 stretched by 2.1875 x 2.4
      {false, 400, 300},                      // smaller than the screen: columns are skipped
      {true, 333, 777},                       // narrower than 4:3: bars above and below
  };
  for (const Case& c : cases) {
    Display display;
    if (c.mode320) {
      display.SetMode320();
    } else {
      display.SetMode640();
    }
    for (int i = 0; i < 2000; ++i) {
      display.DrawPoint(kSet, (i * 7) % 256, (i * 131) % display.width(),
                        (i * 71) % display.height());
    }
    Window whole(c.width, c.height);
    WindowView view;
    view.Update(display, whole.Target(), Rgb);
    const ViewRect fit = FitView(c.width, c.height);
    int misplaced = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        int sx = 0, sy = 0;
        ViewToScreen(fit, display.width(), display.height(), x, y, &sx, &sy);
        const bool inside = sx >= 0 && sy >= 0 && sx < display.width() && sy < display.height();
        const std::uint32_t want = inside ? Shown(display, display.GetPoint(sx, sy)) : 0u;
        if (whole.at(x, y) != want) ++misplaced;
      }
    }
    EXPECT_EQ(misplaced, 0) << c.width << "x" << c.height;
    const ViewRect parts[] = {{0, 0, c.width, c.height},
                              {0, 0, 1, 1},
                              {c.width - 1, c.height - 1, 1, 1},
                              {3, 5, c.width / 2, 7},
                              {c.width / 3, c.height / 4, c.width / 2, c.height / 2},
                              {1, c.height - 9, c.width - 2, 9}};
    for (const ViewRect& part : parts) {
      std::vector<std::uint32_t> strip(static_cast<std::size_t>(part.w * part.h), 0xdeadbeef);
      view.Draw(part, reinterpret_cast<std::uint8_t*>(strip.data()), part.w * 4);
      int wrong = 0;
      for (int y = 0; y < part.h; ++y) {
        for (int x = 0; x < part.w; ++x) {
          if (strip[static_cast<std::size_t>(y * part.w + x)] != whole.at(part.x + x, part.y + y)) {
            ++wrong;
          }
        }
      }
      EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " part " << part.x << "," << part.y
                          << " " << part.w << "x" << part.h;
      // As a bitmap of the part's first pixel's value, in either bit order.
      const std::uint32_t one = whole.at(part.x, part.y);
      for (const bool lsb_first : {true, false}) {
        const int pitch = (part.w + 7) / 8 + 3;  // rows with slack between them
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(pitch * part.h), 0xa5);
        view.DrawBits(part, one, lsb_first, bits.data(), pitch);
        int wrong_bits = 0;
        for (int y = 0; y < part.h; ++y) {
          for (int x = 0; x < part.w; ++x) {
            const std::uint8_t byte = bits[static_cast<std::size_t>(y * pitch + x / 8)];
            const bool set = (byte >> (lsb_first ? x % 8 : 7 - x % 8)) & 1;
            if (set != (whole.at(part.x + x, part.y + y) == one)) ++wrong_bits;
          }
        }
        EXPECT_EQ(wrong_bits, 0) << c.width << "x" << c.height << " part " << part.x << ","
                                 << part.y << " " << part.w << "x" << part.h << " lsb "
                                 << lsb_first;
      }
    }
  }
}

// A part's colours, counted as the window shows them: the letterbox's black
// counts where the part reaches it, and entries of the same colour are one.
TEST(WindowView, PartColoursCountsUpToTwoWindowColours) {
  Display display;
  display.SetMode640();
  display.FillBox(kSet, 9, 0, 0, 19, 19);         // in the top left corner
  display.FillBox(kSet, 4, 100, 100, 149, 119);   // a solid box
  display.DrawText(kSet, 15, 1, "63", 200, 100);  // text on a field
  display.FillBox(kSet, 2, 300, 100, 309, 109);   // three colours side by side
  display.FillBox(kSet, 3, 310, 100, 319, 109);
  display.FillBox(kSet, 5, 320, 100, 329, 109);
  PaletteArray dac = display.dac();
  for (int c = 0; c < 3; ++c) dac[static_cast<std::size_t>(3 * 6 + c)] = dac[3 * 4 + c];
  display.PaletteSet(dac, 6, 6);                 // entry 6 now shows as entry 4
  display.FillBox(kSet, 6, 150, 100, 159, 119);  // beside the solid box
  Window window(1400, 1000);                     // view at (60, 20), factor 2
  WindowView view;
  view.Update(display, window.Target(), Rgb);
  struct Case {
    const char* what;
    ViewRect part;
    int count;
    std::vector<std::uint32_t> values;
  };
  const Case cases[] = {
      {"solid box", {260, 220, 100, 40}, 1, {Shown(display, 4)}},
      {"box and its twin entry", {260, 220, 120, 40}, 1, {Shown(display, 4)}},
      {"one screen pixel's corner", {261, 221, 1, 1}, 1, {Shown(display, 4)}},
      {"text on a field", {460, 220, 32, 16}, 2, {Shown(display, 1), Shown(display, 15)}},
      {"two boxes of three", {660, 220, 40, 20}, 2, {Shown(display, 2), Shown(display, 3)}},
      {"three boxes", {660, 220, 60, 20}, 0, {}},
      {"letterbox and a screen colour", {0, 10, 80, 20}, 2, {0u, Shown(display, 9)}},
      {"letterbox only", {0, 0, 50, 10}, 1, {0u}},
      {"empty part", {260, 220, 0, 5}, 0, {}},
  };
  for (const Case& c : cases) {
    std::array<std::uint32_t, 2> values{};
    const int count = view.PartColours(c.part, &values);
    EXPECT_EQ(count, c.count) << c.what;
    std::vector<std::uint32_t> got(values.begin(), values.begin() + std::max(count, 0));
    std::sort(got.begin(), got.end());
    std::vector<std::uint32_t> want = c.values;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.what;
  }
}

TEST(WindowView, Mode320IsStretchedTo4To3) {
  Display display;
  display.SetMode320();
  display.DrawLine(kSet, 9, 0, 1, 319, 1);  // screen row 1
  display.DrawPoint(kSet, 12, 319, 199);
  Window window(640, 480);
  WindowView view;
  view.Update(display, window.Target(), Rgb);
  // Screen row 0 covers window rows 0..2 and row 1 rows 3..4 (480 / 200 = 2.4).
  EXPECT_EQ(window.at(0, 2), Shown(display, 0));
  EXPECT_EQ(window.at(0, 3), Shown(display, 9));
  EXPECT_EQ(window.at(639, 4), Shown(display, 9));
  EXPECT_EQ(window.at(0, 5), Shown(display, 0));
  EXPECT_EQ(window.at(638, 479), Shown(display, 12));
  EXPECT_EQ(window.at(637, 479), Shown(display, 0));

  // Back to 640 x 480 in the same window: a full redraw of the new mode.
  display.SetMode640();
  EXPECT_EQ(view.Update(display, window.Target(), Rgb).w, 640);
  EXPECT_EQ(window.at(0, 3), Shown(display, 0));
}

TEST(WindowView, WindowPixelsMapBackToScreenPixels) {
  struct Case {
    ViewRect view;
    int screen_w, screen_h, x, y, want_x, want_y;
  };
  const Case cases[] = {
      {{60, 20, 1280, 960}, 640, 480, 60, 20, 0, 0},
      {{60, 20, 1280, 960}, 640, 480, 61, 21, 0, 0},
      {{60, 20, 1280, 960}, 640, 480, 62, 22, 1, 1},
      {{60, 20, 1280, 960}, 640, 480, 1339, 979, 639, 479},
      {{60, 20, 1280, 960}, 640, 480, 59, 19, -1, -1},  // in the bars: off the screen
      {{0, 0, 640, 480}, 320, 200, 0, 479, 0, 199},
      {{0, 0, 640, 480}, 320, 200, 639, 2, 319, 0},
      {{0, 0, 640, 480}, 320, 200, 1, 3, 0, 1},
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    ViewToScreen(c.view, c.screen_w, c.screen_h, c.x, c.y, &x, &y);
    EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace brixo::platform

namespace brixo::platform {
namespace {

// The view compares only the rows a drawing reached since its last plan:
// every kind of drawing must count the rows it wrote, whatever its extent.
TEST(WindowView, EveryKindOfDrawingShowsInTheNextUpdate) {
  struct Case {
    const char* name;
    void (*draw)(Display&);
    int x, y;  // a screen pixel the drawing changed
  };
  static const std::vector<std::uint8_t> block = {1, 0, 1, 0, 9, 9, 9, 9};  // 2 x 2 of colour 9
  const Case cases[] = {
      {"point", [](Display& d) { d.DrawPoint(kSet, 7, 100, 300); }, 100, 300},
      {"line upwards", [](Display& d) { d.DrawLine(kSet, 7, 10, 470, 200, 5); }, 200, 5},
      {"box", [](Display& d) { d.DrawBox(kXor, 7, 300, 400, 310, 100); }, 305, 100},
      {"fill", [](Display& d) { d.FillBox(kSet, 7, 639, 479, 600, 470); }, 620, 475},
      {"text", [](Display& d) { d.DrawText(kSet, 7, 8, "Q", 200, 466); }, 201, 479},
      {"block", [](Display& d) { d.BlockPut(kSet, 50, 478, block); }, 51, 479},
      {"block clipped above", [](Display& d) { d.BlockPut(kSet, 60, -1, block); }, 61, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display display;
    display.SetMode640();
    Window window(640, 480);
    WindowView view;
    view.Update(display, window.Target(), Rgb);
    const int before = display.GetPoint(c.x, c.y);
    c.draw(display);
    ASSERT_NE(display.GetPoint(c.x, c.y), before);
    view.Update(display, window.Target(), Rgb);
    EXPECT_EQ(window.at(c.x, c.y), Shown(display, display.GetPoint(c.x, c.y)));
  }
}

// Drawing what the screen already shows changes nothing to present.
TEST(WindowView, RedrawingWhatStandsLeavesNothingToShow) {
  Display display;
  display.SetMode640();
  display.DrawBox(kSet, 7, 0, 0, 396, 396);
  display.FillBox(kSet, 8, 446, 128, 468, 152);
  display.DrawText(kSet, 7, 8, "Red", 445, 15);
  Window window(640, 480);
  WindowView view;
  view.Update(display, window.Target(), Rgb);
  const auto version = display.version();
  display.DrawBox(kSet, 7, 0, 0, 396, 396);
  display.FillBox(kSet, 8, 446, 128, 468, 152);
  display.DrawText(kSet, 7, 8, "Red", 445, 15);
  EXPECT_EQ(display.version(), version);
  EXPECT_EQ(view.Update(display, window.Target(), Rgb).w, 0);
}

// The plans a view makes when every row is compared over its whole width:
// its own display takes each new screen as one block over all of it (and
// its DAC), so that every row reports all of its columns as drawn.
class FullComparison {
 public:
  ViewRect Plan(const Display& display, int width, int height) {
    if (display.mode() != screen_.mode() || display.width() != screen_.width()) {
      if (display.mode() == VideoMode::Mode320) {
        screen_.SetMode320();
      } else {
        screen_.SetMode640();
      }
    }
    block_.assign(4 + display.pixels().size(), 0);
    display.BlockGet(0, 0, display.width() - 1, display.height() - 1, block_);
    screen_.BlockPut(kSet, 0, 0, block_);
    screen_.PaletteSet(display.dac(), 0, 255);
    return view_.Plan(screen_, width, height, 4, Rgb);
  }
  const WindowView& view() const { return view_; }

 private:
  Display screen_;
  WindowView view_;
  std::vector<std::uint8_t> block_;
};

// The whole window as `view` would draw it from its copy of the screen.
std::vector<std::uint32_t> WholeWindow(const WindowView& view, int width, int height) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height), 0xdeadbeef);
  view.Draw({0, 0, width, height}, reinterpret_cast<std::uint8_t*>(out.data()), width * 4);
  return out;
}

bool Same(const ViewRect& a, const ViewRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

std::string Describe(const std::vector<ViewRect>& rects) {
  std::string out;
  for (const ViewRect& r : rects) {
    out += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h) + "; ";
  }
  return out;
}

// A screen with fields and labels, as the panel draws it.
void DrawPanelLike(Display& d) {
  for (int y = 0; y < d.height(); y += 7) d.DrawLine(kSet, (y / 7) % 16, 0, y, d.width() - 1, y);
  d.FillBox(kSet, 8, 446, 128, 470, 160);
  d.DrawText(kSet, 7, 8, "Red", 446, 130);
  d.DrawBox(kSet, 7, 0, 0, 396, 396);
}

// A few random drawings, often cut by the screen's edges.
void RandomDrawings(Display& d, std::mt19937& random) {
  const auto any = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int n = any(1, 5); n > 0; --n) {
    const int mode = any(0, 1) == 0 ? kSet : kXor;
    const int colour = any(0, 15);
    const int x = any(-20, d.width() + 20);
    const int y = any(-20, d.height() + 20);
    switch (any(0, 4)) {
      case 0:
        d.DrawPoint(mode, colour, x, y);
        break;
      case 1:
        d.DrawLine(mode, colour, x, y, any(-20, d.width() + 20), any(-20, d.height() + 20));
        break;
      case 2:
        d.FillBox(mode, colour, x, y, x + any(-40, 40), y + any(-20, 20));
        break;
      case 3:
        d.DrawText(mode, colour, any(0, 15), "Q" + std::to_string(any(0, 999)), x, y);
        break;
      default: {
        std::vector<std::uint8_t> block = {static_cast<std::uint8_t>(any(0, 30)), 0,
                                           static_cast<std::uint8_t>(any(0, 10)), 0};
        block.resize(block.size() + 31 * 11, static_cast<std::uint8_t>(colour));
        d.BlockPut(mode, x, y, block);
        break;
      }
    }
  }
}

// Comparing only the columns the display reports as drawn gives, plan after
// plan, exactly the bands and the copy of the screen that comparing whole
// rows gives, for views that plan at every step and views that fall behind.
TEST(WindowView, PlansFromDrawnColumnsEqualWholeRowComparison) {
  using Step = std::function<void(Display&)>;
  struct Case {
    const char* name;
    bool mode320;
    std::vector<Step> steps;  // each followed by a plan
  };
  const std::vector<Case> cases = {
      {"panel redraw",
       false,
       {
           [](Display& d) {  // what stands, a new readout, a swatch outline toggled
             DrawPanelLike(d);
             d.DrawText(kSet, 7, 8, "13 ", 446, 145);
             d.DrawBox(kXor, 7, 500, 20, 510, 30);
           },
           [](Display& d) {
             DrawPanelLike(d);
             d.DrawText(kSet, 7, 8, "14 ", 446, 145);
             d.DrawBox(kXor, 7, 500, 20, 510, 30);
             d.DrawBox(kXor, 7, 520, 20, 530, 30);
           },
           [](Display& d) { d.DrawBox(kXor, 7, 0, 0, 396, 396); },
           [](Display& d) { d.DrawBox(kXor, 7, 0, 0, 396, 396); },
       }},
      {"far apart and many rows",
       false,
       {
           [](Display& d) {
             d.DrawPoint(kSet, 4, 10, 20);
             d.DrawPoint(kSet, 4, 600, 20);
             d.DrawPoint(kSet, 4, 300, 21);
           },
           [](Display& d) {
             for (int y = 0; y < 100; y += 2) d.DrawPoint(kSet, 9, (y * 37) % 640, y);
           },
           [](Display& d) {  // more drawings on the same rows than a row keeps spans for
             for (int i = 0; i < 12; ++i) d.FillBox(kXor, i + 1, i * 50, 40, i * 50 + 5, 44);
           },
       }},
      {"lines, boxes and blocks cut by the edges",
       false,
       {
           [](Display& d) { d.DrawLine(kSet, 3, -50, 500, 700, -20); },
           [](Display& d) {
             d.DrawBox(kXor, 5, -10, 470, 20, 490);
             d.BlockPut(kSet, 635, -2,
                        std::vector<std::uint8_t>{9, 0,  3,  0,  1,  2,  3,  4,  5,  6,  7,  8,
                                                  9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
           },
           [](Display& d) { d.DrawText(kXor, 12, 3, "cut", 630, 475); },
       }},
      {"mode set again and palette changes",
       false,
       {
           [](Display& d) { DrawPanelLike(d); },
           [](Display& d) {
             d.SetMode640();
             d.FillBox(kSet, 2, 100, 100, 120, 120);
           },
           [](Display& d) {
             PaletteArray dac = d.dac();
             dac[3 * 2] = 63;
             d.PaletteSet(dac, 2, 2);
             d.DrawPoint(kSet, 6, 5, 5);
           },
           [](Display& d) { d.DrawPoint(kSet, 6, 7, 5); },
       }},
      {"the 320 x 200 mode",
       true,
       {[](Display& d) { DrawPanelLike(d); },
        [](Display& d) { d.DrawText(kXor, 1, 2, "x", 316, 195); }}},
  };
  constexpr int kWidth = 640, kHeight = 480;
  constexpr int kRandomSteps = 60;
  std::mt19937 random(11);
  for (const Case& c : cases) {
    std::vector<Step> steps = c.steps;
    for (int i = 0; i < kRandomSteps; ++i) {
      steps.push_back([&random](Display& d) { RandomDrawings(d, random); });
    }
    Display display;
    if (c.mode320) {
      display.SetMode320();
    } else {
      display.SetMode640();
    }
    DrawPanelLike(display);
    struct Presenter {
      int period;  // plans after every `period` steps
      WindowView view;
      FullComparison full;
    };
    std::vector<Presenter> presenters(2);
    presenters[0].period = 1;
    presenters[1].period = 3;
    for (std::size_t step = 0; step <= steps.size(); ++step) {
      if (step > 0) steps[step - 1](display);
      for (Presenter& p : presenters) {
        if (step % static_cast<std::size_t>(p.period) != 0) continue;
        SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(step) + ", planning every " +
                     std::to_string(p.period));
        const ViewRect got = p.view.Plan(display, kWidth, kHeight, 4, Rgb);
        const ViewRect want = p.full.Plan(display, kWidth, kHeight);
        ASSERT_TRUE(Same(got, want));
        const auto& rects = p.view.changed_rects();
        const auto& want_rects = p.full.view().changed_rects();
        ASSERT_TRUE(
            std::equal(rects.begin(), rects.end(), want_rects.begin(), want_rects.end(), Same))
            << Describe(rects) << "\nwant " << Describe(want_rects);
        WindowView fresh;
        fresh.Plan(display, kWidth, kHeight, 4, Rgb);
        ASSERT_TRUE(WholeWindow(p.view, kWidth, kHeight) == WholeWindow(fresh, kWidth, kHeight))
            << "the view's copy is not the screen";
      }
    }
  }
}

}  // namespace
}  // namespace brixo::platform
