#pragma once
// Small files for the end-to-end tests: scratch folders, pictures written as PNG, palettes and
// settings written as the game writes them, and the pixels of an RGB32 frame read back.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/avisynth.h"

namespace glyphreel::plugintest {

// A fresh, empty folder under the test output, removed with everything in it at the end. Its
// name holds the process id: test runners start the cases of one suite side by side.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative; parent folders of the result are made.
  std::string File(const std::string& relative) const;

 private:
  std::string path_;
};

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// A picture, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;

  Picture(int w, int h, Rgba fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  Rgba& at(int x, int y) { return pixels[size_t(y) * width + x]; }
};

constexpr Rgba kInk = {255, 255, 255, 255};
constexpr Rgba kMagenta = {255, 0, 255, 255};

// 16 by 16 glyphs of the given size: every glyph is magenta but for its top-left pixel, white.
Picture GlyphSheet(int glyph_width, int glyph_height);

// RGBA, or RGB without an alpha channel (then every alpha byte of the picture is ignored).
void WritePng(const std::string& path, const Picture& picture, bool with_alpha);
void WriteText(const std::string& path, const std::string& text);

// 16 colours as 0xRRGGBB, and colors.txt holding them in the game's 48 tags.
using Palette = std::array<uint32_t, 16>;
const Palette& TestPalette();
std::string ColorsText(const Palette& palette);
Rgba Colour(uint32_t rrggbb);

// A game folder: data/init/init.txt with `init_text`, data/init/colors.txt with TestPalette(),
// and data/art/<font_file> holding GlyphSheet(glyph_width, glyph_height) without alpha.
void WriteGameFolder(const std::string& folder, const std::string& init_text,
                     const std::string& font_file, int glyph_width, int glyph_height);

// Pixel (x, y) of an RGB32 frame, y counted from the top of the picture.
Rgba PixelAt(const PVideoFrame& frame, int height, int x, int y);
// The picture of an RGB32 frame, written upright as a PNG.
void WriteFramePng(const std::string& path, const PVideoFrame& frame, int width, int height);

}  // namespace glyphreel::plugintest
