// The one-pass GIF's palette: distinct colours in the order first seen, at most 256, alpha
// ignored, and every pixel numbered by it.
#include <gtest/gtest.h>

#include <vector>

#include "encoding/gif_palette.h"

namespace glyphreel::cli {
namespace {

// B, G, R, A pixels of the colours 0xRRGGBB given, each with alpha `alpha`.
std::vector<uint8_t> Pixels(const std::vector<uint32_t>& colours, uint8_t alpha = 255) {
  std::vector<uint8_t> pixels;
  for (uint32_t c : colours) {
    pixels.insert(pixels.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                 static_cast<uint8_t>(c >> 16), alpha});
  }
  return pixels;
}

TEST(GifPalette, KeepsDistinctColoursInOrderAndNumbersPixelsByThem) {
  GifPalette palette;
  const std::vector<uint8_t> first = Pixels({0x102030, 0x102030, 0xFFFFFF, 0x000000});
  ASSERT_TRUE(palette.Add(first.data(), 16, 4, 1));
  // Alpha plays no part, and rows are `pitch` apart: the second row's pixels only.
  std::vector<uint8_t> rows = Pixels({0xABCDEF, 0x102030}, 7);
  const std::vector<uint8_t> second = Pixels({0x00FF00, 0xFFFFFF});
  rows.insert(rows.end(), second.begin(), second.end());
  ASSERT_TRUE(palette.Add(rows.data() + 8, 8, 2, 1));
  EXPECT_EQ(palette.colours(), (std::vector<uint32_t>{0x102030, 0xFFFFFF, 0x000000, 0x00FF00}));

  const std::vector<uint8_t> picture = Pixels({0x00FF00, 0x102030, 0x102030, 0x000000}, 0);
  std::vector<uint8_t> numbers(4);
  ASSERT_TRUE(palette.Map(picture.data(), 4, numbers.data()));
  EXPECT_EQ(numbers, (std::vector<uint8_t>{3, 0, 0, 2}));
  const std::vector<uint8_t> stranger = Pixels({0x102030, 0xABCDEF});
  EXPECT_FALSE(palette.Map(stranger.data(), 2, numbers.data()));
}

TEST(GifPalette, HoldsAtMost256Colours) {
  std::vector<uint32_t> colours;
  for (uint32_t i = 0; i < 256; ++i) colours.push_back(i * 0x010203u);
  const std::vector<uint8_t> all = Pixels(colours);
  GifPalette palette;
  ASSERT_TRUE(palette.Add(all.data(), 0, 256, 1));
  EXPECT_EQ(palette.colours().size(), 256u);
  const std::vector<uint8_t> one_more = Pixels({0x123456});
  EXPECT_FALSE(palette.Add(one_more.data(), 0, 1, 1));
  EXPECT_FALSE(palette.Add(all.data(), 0, 1, 1)) << "a full palette stays refused";
  EXPECT_EQ(palette.colours().size(), 256u);
}

}  // namespace
}  // namespace glyphreel::cli
