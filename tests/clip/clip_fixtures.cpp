#include "clip_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "support/standin/frame_clip.h"

namespace glyphreel::cliptest {

ScratchFolder::ScratchFolder() {
  std::random_device seed;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = base / ("glyphreel-clip-" + std::to_string(seed()));
    if (std::filesystem::create_directory(path_)) return;
  }
  ADD_FAILURE() << "no fresh folder under " << base;
}

ScratchFolder::~ScratchFolder() {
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
      out << "[COLOUR" << i << "_" << components[c] << ":" << ((palette[i] >> (16 - 8 * c)) & 0xFF)
          << "]\n";
    }
  }
  EXPECT_TRUE(out.good()) << "could not write " << file;
  return file.string();
}

PClip TilesetClip(standin::ScriptEnvironment& env, const Picture& sheet) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < sheet.height; ++y) {
    const auto row = sheet.bytes.begin() + static_cast<ptrdiff_t>(y) * sheet.pitch;
    rows.insert(rows.end(), row, row + sheet.width * 4);
  }
  return standin::MakePictureClip(env, standin::PictureInfo(sheet.width, sheet.height), rows);
}

Picture PictureOf(const PVideoFrame& frame) {
  Picture picture;
  picture.width = frame->GetRowSize() / 4;
  picture.height = frame->GetHeight();
  picture.pitch = frame->GetRowSize();
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = frame->GetReadPtr() + static_cast<ptrdiff_t>(y) * frame->GetPitch();
    picture.bytes.insert(picture.bytes.end(), row, row + frame->GetRowSize());
  }
  return picture;
}

}  // namespace glyphreel::cliptest
