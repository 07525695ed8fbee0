#pragma once
// What a one-pass GIF needs before anything of the movie is drawn: every colour its pictures can
// hold. A picture's pixel is a tileset pixel blended over a cell's background colour and tinted by
// its foreground colour, so the colours come from every glyph in every one of the 128 colour
// pairs that draw differently: a small movie of those cells, drawn by the plug-in exactly as the
// movie would be (tileset, palette and all). When they are at most 256, they are the GIF's exact
// palette; --crop only leaves some out, and --scale repeats pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glyphreel::cli {

inline constexpr size_t kGifColours = 256;

// The distinct colours of the pixels it is given, in the order first seen, up to 256.
class GifPalette {
 public:
  // Adds every pixel of `rows` rows of `width` B, G, R, A pixels, `pitch` bytes apart; alpha
  // plays no part. Returns false, keeping no more, once there are more than 256.
  bool Add(const uint8_t* pixels, ptrdiff_t pitch, int width, int rows);
  // 0xRRGGBB each; a colour's number in the palette is its place here.
  const std::vector<uint32_t>& colours() const { return colours_; }
  // The number of each of `count` B, G, R, A pixels' colour; false when one is not held.
  bool Map(const uint8_t* pixels, size_t count, uint8_t* numbers) const;

 private:
  static uint32_t ColourOf(const uint8_t* pixel) {
    return uint32_t{pixel[0]} | uint32_t{pixel[1]} << 8 | uint32_t{pixel[2]} << 16;
  }
  size_t SlotOf(uint32_t colour) const;
  bool Insert(uint32_t colour);

  static constexpr size_t kSlots = 1024;  // open addressing, never more than a quarter full
  std::vector<uint32_t> slots_ = std::vector<uint32_t>(kSlots, 0);  // colour + 1, 0 when free
  std::vector<uint8_t> numbers_ = std::vector<uint8_t>(kSlots, 0);  // of the colour in each slot
  std::vector<uint32_t> colours_;
  bool overflowed_ = false;
};

// The movie of every glyph in every colour pair: 128 frames of 16 x 16 cells, frame a showing
// glyph 16 x column + row with attribute a, written as a CCMV in the system's folder for temporary
// files and removed again when this goes.
class ColourProbeMovie {
 public:
  static constexpr int kFrames = 128;

  ColourProbeMovie();
  ~ColourProbeMovie();
  ColourProbeMovie(const ColourProbeMovie&) = delete;
  ColourProbeMovie& operator=(const ColourProbeMovie&) = delete;

  // Empty when the movie could not be written.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace glyphreel::cli
