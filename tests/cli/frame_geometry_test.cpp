#include "plan/frame_geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "errors/command_errors.h"

namespace glyphreel::cli {
namespace {

// A bottom-up BGRA frame with pitch padding, each pixel naming its own place: byte 0 its column,
// byte 1 its row from the top, byte 2 a marker, byte 3 255. Padding bytes hold 0xEE.
struct TestFrame {
  int width, height, pitch;
  std::vector<uint8_t> bytes;

  TestFrame(int w, int h, int padding) : width(w), height(h), pitch(4 * w + padding) {
    bytes.assign(static_cast<size_t>(pitch) * h, 0xEE);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = &bytes[static_cast<size_t>(h - 1 - y) * pitch];
      for (int x = 0; x < w; ++x) {
        row[4 * x] = static_cast<uint8_t>(x);
        row[4 * x + 1] = static_cast<uint8_t>(y);
        row[4 * x + 2] = 0x5A;
        row[4 * x + 3] = 255;
      }
    }
  }
};

struct LayoutCase {
  const char* name;
  std::optional<CellRect> crop;
  int scale;
};

// Against the plain reading: output pixel (x, y) shows source pixel
// (crop_x + x / scale, crop_y + y / scale), rows from the top.
TEST(CopyFrame, CropsAndScalesFromTheTopRowDown) {
  // 6 x 4 cells of 3 x 2 pixels: an 18 x 8 picture, pitch padded by 12 bytes.
  const TestFrame frame(18, 8, 12);
  const LayoutCase kCases[] = {
      {"whole", std::nullopt, 1},
      {"scaled", std::nullopt, 3},
      {"cropped", CellRect{1, 1, 4, 2}, 1},
      {"one cell, scaled", CellRect{5, 3, 1, 1}, 2},
  };
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const FrameGeometry g = MakeFrameGeometry(18, 8, 6, 4, c.crop, c.scale);
    std::vector<uint8_t> out(g.OutputBytes() + 8, 0xCC);  // 8 guard bytes
    CopyFrame(frame.bytes.data(), frame.pitch, g, out.data());
    for (int y = 0; y < g.OutputHeight(); ++y) {
      for (int x = 0; x < g.OutputWidth(); ++x) {
        const uint8_t* pixel = &out[(static_cast<size_t>(y) * g.OutputWidth() + x) * 4];
        ASSERT_EQ(pixel[0], g.crop_x + x / c.scale) << x << "," << y;
        ASSERT_EQ(pixel[1], g.crop_y + y / c.scale) << x << "," << y;
        ASSERT_EQ(pixel[2], 0x5A);
        ASSERT_EQ(pixel[3], 255);
      }
    }
    for (size_t i = g.OutputBytes(); i < out.size(); ++i) EXPECT_EQ(out[i], 0xCC);
  }
}

TEST(FrameGeometry, CropsInCellsAndRefusesWhatLiesOutside) {
  const FrameGeometry g = MakeFrameGeometry(640, 300, 80, 25, CellRect{10, 5, 20, 10}, 2);
  EXPECT_EQ(g.crop_x, 80);
  EXPECT_EQ(g.crop_y, 60);
  EXPECT_EQ(g.OutputWidth(), 320);
  EXPECT_EQ(g.OutputHeight(), 240);
  EXPECT_THROW(MakeFrameGeometry(640, 300, 80, 25, CellRect{70, 0, 11, 1}, 1), UsageError);
  EXPECT_THROW(MakeFrameGeometry(640, 300, 80, 25, CellRect{0, 25, 1, 1}, 1), UsageError);
  // 200 x 75 cells of 32-pixel glyphs, 16 times: far past any encoder.
  EXPECT_THROW(MakeFrameGeometry(6400, 2400, 200, 75, std::nullopt, 16), CommandError);
}

TEST(SwapRedAndBlue, TurnsBgraIntoRgba) {
  std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapRedAndBlue(pixels.data(), 2);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}

}  // namespace
}  // namespace glyphreel::cli
