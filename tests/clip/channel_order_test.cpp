// A movie clip that draws R, G, B, A (the browser face's pictures) gives every frame of the
// B, G, R, A clip with red and blue exchanged, whichever way the renderer draws, also into a
// picture laid top row first (a negative pitch), as the browser face draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "clip/movie_clip.h"
#include "clip_fixtures.h"
#include "core_fixtures.h"
#include "movie_writer.h"

namespace glyphreel::cliptest {
namespace {

namespace mw = glyphreel::moviewriter;

// 16 colours whose red and blue all differ.
std::vector<uint32_t> Palette() {
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 16; ++i)
    palette.push_back(i * 0x0F0000 | (255 - i * 9) << 8 | (i * 5 + 3));
  return palette;
}

std::vector<uint8_t> Draw(const MovieClip& clip, int n, bool top_first) {
  const ClipProperties& p = clip.properties();
  const int row = p.width * 4;
  std::vector<uint8_t> picture(static_cast<size_t>(row) * p.height);
  uint8_t* last_row = picture.data() + static_cast<size_t>(p.height - 1) * row;
  clip.DrawFrame(n, top_first ? PictureView{last_row, -row} : PictureView{picture.data(), row});
  return picture;
}

TEST(ChannelOrder, RgbaIsBgraWithRedAndBlueExchangedInEveryWayOfDrawing) {
  ScratchFolder folder;
  const std::string palette = WritePaletteFile(folder.path(), Palette());
  struct Case {
    const char* what;
    Picture sheet;
  };
  const Case cases[] = {
      {"opaque, two kinds of pixel: indexed",
       MakeSheet(32, 48, 4,
                 [](int x, int y) {
                   return (x + y) % 3 == 0 ? Pixel{255, 255, 255, 255} : Pixel{10, 20, 200, 255};
                 })},
      {"every pixel its own colour and alpha: term tiles",
       MakeSheet(32, 48, 0,
                 [](int x, int y) {
                   const uint8_t alphas[] = {0, 255, 128, 77};
                   return Pixel{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 5),
                                static_cast<uint8_t>(x * y), alphas[(x + y) % 4]};
                 })},
  };
  std::mt19937 random(7);
  std::vector<mw::Frame> frames(3);
  for (mw::Frame& frame : frames) {
    for (int i = 0; i < 5 * 3; ++i) {
      frame.glyphs.push_back(static_cast<uint8_t>(random()));
      frame.attributes.push_back(static_cast<uint8_t>(random() & 0x7F));
    }
  }
  const mw::Bytes movie = mw::WriteCmv(5, 3, frames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SheetView view{c.sheet.bytes.data(), c.sheet.width * 4, c.sheet.pitch, c.sheet.height};
    const MovieClip bgra(movie, TilesetPixels::Copy(view), kPixelTypeRgb32, palette, 2, 3);
    const MovieClip rgba(movie, TilesetPixels::Copy(view), kPixelTypeRgb32, palette, 2, 3,
                         ChannelOrder::kRgba);
    for (int n = 0; n < 3; ++n) {
      std::vector<uint8_t> expected = Draw(bgra, n, false);
      for (size_t i = 0; i < expected.size(); i += 4) std::swap(expected[i], expected[i + 2]);
      EXPECT_EQ(Draw(rgba, n, false), expected) << "frame " << n;
      // Top row first: the rows in the opposite order.
      std::vector<uint8_t> flipped(expected.size());
      const size_t row = static_cast<size_t>(rgba.properties().width) * 4;
      const size_t rows = expected.size() / row;
      for (size_t y = 0; y < rows; ++y) {
        std::copy_n(expected.data() + (rows - 1 - y) * row, row, flipped.data() + y * row);
      }
      EXPECT_EQ(Draw(rgba, n, true), flipped) << "frame " << n << ", top row first";
    }
  }
}

}  // namespace
}  // namespace glyphreel::cliptest
