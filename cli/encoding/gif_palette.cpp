/*
 * Gathers the distinct colours of pictures in a small hash table, turns pixels into palette
 * numbers, and writes the temporary movie of glyphs and attributes. Add fills the table through
 * Insert, while Map only reads it; both rely on SlotOf, whose search ends because free slots
 * remain. Once a colour has been refused, later calls of Add fail at once. ColourProbeMovie works
 * in its constructor and reports failure by an empty path.
 */
#include "encoding/gif_palette.h"
#include "files/file_name.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace glyphreel::cli {

// The slot that holds `colour`, or the free one where it would go.
size_t GifPalette::SlotOf(uint32_t colour) const {
  // The product wraps at 32 bits and the shift leaves 0 to 1023, so the 22 must change along with
  // kSlots.
  size_t slot = (colour * 2654435761u) >> 22;  // the top 10 bits of a multiplicative hash
  while (slots_[slot] != 0 && slots_[slot] != colour + 1) slot = (slot + 1) % kSlots;
  return slot;
}

bool GifPalette::Insert(uint32_t colour) {
  const size_t slot = SlotOf(colour);
  if (slots_[slot] != 0) return true;
  // Tested after the look-up, so a full palette still accepts the colours it holds.
  if (colours_.size() == kGifColours) {
    overflowed_ = true;
    return false;
  }
  slots_[slot] = colour + 1;
  // Read before the push, the size is the new colour's index, at most 255, so it fits a byte.
  numbers_[slot] = static_cast<uint8_t>(colours_.size());
  colours_.push_back(colour);
  return true;
}

bool GifPalette::Add(const uint8_t* pixels, ptrdiff_t pitch, int width, int rows) {
  if (overflowed_) return false;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = pixels + y * pitch;
    uint32_t last = UINT32_MAX;
    for (int x = 0; x < width; ++x) {
      const uint32_t colour = ColourOf(row + 4 * x);
      if (colour == last) continue;
      last = colour;
      if (!Insert(colour)) return false;
    }
  }
  return true;
}

// Neighbours mostly share a colour, so a run costs one look-up.
bool GifPalette::Map(const uint8_t* pixels, size_t count, uint8_t* numbers) const {
  uint32_t last = UINT32_MAX;
  uint8_t number = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t colour = ColourOf(pixels + 4 * i);
    if (colour != last) {
      const size_t slot = SlotOf(colour);
      if (slots_[slot] == 0) return false;
      last = colour;
      number = numbers_[slot];
    }
    numbers[i] = number;
  }
  return true;
}

namespace {

constexpr int kProbeSide = 16;

void Word(std::vector<uint8_t>& bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

}  // namespace

ColourProbeMovie::ColourProbeMovie() {
  // A CCMV: the frame count, columns and rows, then four bytes a cell (glyph, foreground,
  // background, bright), column by column.
  std::vector<uint8_t> movie;
  Word(movie, kFrames);
  Word(movie, kProbeSide);
  Word(movie, kProbeSide);
  for (int a = 0; a < kFrames; ++a) {
    for (int glyph = 0; glyph < kProbeSide * kProbeSide; ++glyph) {
      // Attribute 83, for instance, gives foreground 3, background 2 and bright 1.
      movie.insert(movie.end(), {static_cast<uint8_t>(glyph), static_cast<uint8_t>(a & 7),
                                 static_cast<uint8_t>(a >> 3 & 7), static_cast<uint8_t>(a >> 6)});
    }
  }
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return;
  std::random_device random;
  const std::string name =
      files::NameOfPath(folder / ("glyphreel-colours-" + std::to_string(random()) + ".ccmv"));
  std::FILE* file = files::OpenFile(name, "wb");
  if (!file) return;
  const bool written = std::fwrite(movie.data(), 1, movie.size(), file) == movie.size();
  // The file is closed even after a short write, and a failed final flush counts too.
  if (std::fclose(file) != 0 || !written) {
    files::RemoveFile(name);
    return;
  }
  path_ = name;
}

ColourProbeMovie::~ColourProbeMovie() {
  if (!path_.empty()) files::RemoveFile(path_);
}

}  // namespace glyphreel::cli
