/*
 * Builds what a movie clip takes and draws its frames under guard. A palette file goes into a
 * folder that lives as long as its ScratchFolder, and MakeClip joins it with the movie and the
 * tileset SheetOf makes from a picture. DrawnFrame draws one frame into a buffer full of
 * sentinels, checks those outside the rows and returns the rows packed tight.
 */
#include "clip_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <utility>

namespace glyphreel::cliptest {

namespace {
constexpr uint8_t kSentinel = 0x5C;
constexpr int kGuardBytes = 64;
}  // namespace

ScratchFolder::ScratchFolder() {
  std::random_device seed;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = base / ("glyphreel-clip-" + std::to_string(seed()));
    // False means the folder already exists, so a name in use is passed over and another number is
    // drawn.
    if (std::filesystem::create_directory(path_)) return;
  }
  ADD_FAILURE() << "no fresh folder under " << base;
}

ScratchFolder::~ScratchFolder() {
  // With an error_code, filesystem errors are stored here and not thrown; an exception leaving a
  // destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string WritePaletteFile(const std::filesystem::path& folder,
                             const std::vector<uint32_t>& palette) {
  const std::filesystem::path file = folder / "colors.txt";
  std::ofstream out(file);
  const char* const components[] = {"R", "G", "B"};
  for (size_t i = 0; i < palette.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      // The shift is 16, 8, 0 for R, G, B: 0x0FF603 gives 15, 246 and 3.
      out << "[COLOUR" << i << "_" << components[c] << ":" << ((palette[i] >> (16 - 8 * c)) & 0xFF)
          << "]\n";
    }
  }
  EXPECT_TRUE(out.good()) << "could not write " << file;
  return file.string();
}

TilesetSheet SheetOf(const Picture& sheet) {
  const SheetView view{sheet.bytes.data(), sheet.pitch, sheet.width * 4, sheet.height};
  TilesetSheet tileset;
  tileset.width = sheet.width;
  tileset.height = sheet.height;
  tileset.pixel_type = kPixelTypeRgb32;
  tileset.frame_zero = TilesetPixels::Copy(view);
  return tileset;
}

std::unique_ptr<const MovieClip> MakeClip(std::vector<uint8_t> movie, const Picture& sheet,
                                          const std::string& palette_path) {
  return std::make_unique<const MovieClip>(std::move(movie), SheetOf(sheet), palette_path);
}

Picture DrawnFrame(const MovieClip& clip, int n, int padding) {
  const ClipProperties& p = clip.properties();
  const int row_size = p.width * 4;
  const int pitch = row_size + padding;
  std::vector<uint8_t> buffer(static_cast<size_t>(pitch) * p.height + 2 * kGuardBytes, kSentinel);
  uint8_t* pixels = buffer.data() + kGuardBytes;
  EXPECT_TRUE(clip.CanDrawInto(pixels, row_size, p.height));
  clip.DrawFrame(n, {pixels, pitch});
  Picture picture;
  picture.width = p.width;
  picture.height = p.height;
  picture.pitch = row_size;
  for (size_t i = 0; i < buffer.size(); ++i) {
    // With rows of 96 bytes and a padding of 8 the pitch is 104: byte 160 is 96 into the first
    // row, so it must still be a sentinel, and byte 168 starts the second row.
    const bool in_picture = i >= kGuardBytes && i < buffer.size() - kGuardBytes &&
                            static_cast<int>((i - kGuardBytes) % pitch) < row_size;
    if (!in_picture && buffer[i] != kSentinel) {
      ADD_FAILURE() << "frame " << n << " wrote byte " << i << " outside its rows";
      break;
    }
  }
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
    picture.bytes.insert(picture.bytes.end(), row, row + row_size);
  }
  return picture;
}

}  // namespace glyphreel::cliptest
