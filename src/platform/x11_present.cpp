/*
 * Walks the changed bands of a window view and sends each to the canvas as a fill, a bitmap or
 * pixels, converting the last two through the canvas's own strip buffer.
 */
#include "platform/x11_present.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace brixo::platform {

void SendPlannedBands(const WindowView& view, X11Canvas& canvas) {
  const int bpp = canvas.bytes_per_pixel();
  for (const ViewRect& band : view.changed_rects()) {
    std::array<std::uint32_t, 2> colours{};
    const int count = view.PartColours(band, &colours);
    if (count == 1) {
      canvas.Fill(band.x, band.y, band.w, band.h, colours[0]);
      continue;
    }
    const bool bitmap = count == 2 && canvas.bitmaps();
    // The strip is all the memory the converted pixels ever take here.
    const int rows = bitmap ? canvas.BitmapRows(band.w) : canvas.StripRows(band.w);
    for (int y = band.y; y < band.y + band.h; y += rows) {
      // The last strip is cut to what is left of the band: 50 rows at 20 a strip go as 20, 20 and
      // 10.
      const ViewRect strip{band.x, y, band.w, std::min(rows, band.y + band.h - y)};
      if (bitmap) {
        // DrawBits and PutBits must name the same colour, colours[1], for the marked pixels.
        view.DrawBits(strip, colours[1], canvas.bitmap_lsb_first(), canvas.strip(),
                      X11Canvas::BitmapPitch(strip.w));
        canvas.PutBits(strip.x, strip.y, strip.w, strip.h, colours[1], colours[0]);
      } else {
        view.Draw(strip, canvas.strip(), strip.w * bpp);
        canvas.Put(strip.x, strip.y, strip.w, strip.h);
      }
    }
  }
}

}  // namespace brixo::platform
