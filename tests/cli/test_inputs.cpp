/*
 * Makes deterministic movie inputs and reads pictures back for comparison. The palette, tileset
 * and cell patterns are computed from fixed formulas, so each run gets the same bytes. A reference
 * clip loads the plug-in into its own script environment, calls it with the movie and its look,
 * and then hands out frames as tightly packed rows from the top. The environment has to outlive
 * the clip, since the clip's code lives in the plug-in it loaded.
 */
#include "test_inputs.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "image/png_encoder.h"
#include "minihost/plugin_loader.h"

namespace glyphreel::cli {

const uint32_t kTestPalette[16] = {0x000000, 0x10205A, 0x1F8A33, 0x2090A0, 0x9A1010, 0x801890,
                                   0x8A7000, 0xB4B4B4, 0x505050, 0x4060FF, 0x40FF60, 0x60F0F0,
                                   0xFF4040, 0xF050E0, 0xFFF040, 0xFAFAFA};

void WritePaletteFile(const std::string& path) {
  std::ofstream out(path);
  static const char* kParts[3] = {"R", "G", "B"};
  for (int i = 0; i < 16; ++i) {
    for (int part = 0; part < 3; ++part) {
      // Parts 0, 1 and 2 shift by 16, 8 and 0, so colour 1, 0x10205A, is written as 16, 32 and 90.
      const uint32_t value = (kTestPalette[i] >> (16 - 8 * part)) & 0xFF;
      out << "[COLOUR" << (i < 10 ? "0" : "") << i << "_" << kParts[part] << ":" << value << "]\n";
    }
  }
}

void WriteTilesetPng(const std::string& path) {
  constexpr int kSide = 64;
  Bytes rgba(kSide * kSide * 4);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // The sheet is 16 x 16 glyphs, and bit counts the pixels inside one row by row. Pixel x = 5,
      // y = 4 is in glyph 17 at bit 1; 17 * 40503 = 688551, whose bit 1 is set, so it is ink. The
      // multiplier is odd, so no two codes share the same low 16 bits.
      const int glyph = (y / 4) * 16 + x / 4;
      const int bit = (y % 4) * 4 + x % 4;
      // Glyph 0 stays empty; the others mix their code into a 16-bit pattern.
      const bool ink = glyph != 0 && (((glyph * 40503u) >> (bit % 16)) & 1) != 0;
      uint8_t* p = &rgba[(static_cast<size_t>(y) * kSide + x) * 4];
      // Red and blue stay at 255, so green alone decides between white and magenta.
      p[0] = 255, p[1] = ink ? 255 : 0, p[2] = 255, p[3] = 255;
    }
  }
  const Bytes png = EncodePng(rgba.data(), kSide, kSide);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

std::vector<moviewriter::Frame> TestFrames(int columns, int rows, int count) {
  std::vector<moviewriter::Frame> frames(count);
  for (int f = 0; f < count; ++f) {
    for (int cell = 0; cell < columns * rows; ++cell) {
      // The cast wraps at 256 and the attribute stays within 7 bits: cell 40 of frame 2 gets glyph
      // 342 - 256 = 86 and attribute 206 - 128 = 78.
      frames[f].glyphs.push_back(static_cast<uint8_t>(cell * 7 + f * 31));
      frames[f].attributes.push_back(static_cast<uint8_t>((cell * 5 + f * 3) % 128));
    }
  }
  return frames;
}

Picture ReadPng(const std::string& path) {
  Picture picture;
  int channels = 0;
  // Asking for 4 channels makes the buffer RGBA whatever the file stores, which the size of the
  // copy below depends on.
  uint8_t* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
  if (!data) throw std::runtime_error("cannot read the PNG " + path);
  picture.rgba.assign(data, data + static_cast<size_t>(picture.width) * picture.height * 4);
  stbi_image_free(data);
  return picture;
}

ReferenceClip::ReferenceClip(const std::string& movie, const std::string& tileset,
                             const std::string& colors)
    : env_(std::make_unique<minihost::ScriptEnvironment>()) {
  using Argument = minihost::ScriptEnvironment::Argument;
  // The plug-in must be loaded before the call to Glyphreel, the function it provides.
  minihost::LoadPlugin(*env_, GLYPHREEL_PLUGIN_FILE);
  // Ending at frame 0 makes the tileset a clip of a single picture.
  const AVSValue sheet = env_->Call("ImageSource", {Argument(tileset.c_str()), Argument("end", 0),
                                                    Argument("pixel_type", "RGB32")});
  clip_ = env_->Call("Glyphreel", {Argument(movie.c_str()), Argument("C:/Dwarf Fortress/"),
                                   Argument(sheet), Argument("colors", colors.c_str())})
              .AsClip();
}

ReferenceClip::ReferenceClip(const std::string& movie, const std::string& game_folder)
    : env_(std::make_unique<minihost::ScriptEnvironment>()) {
  using Argument = minihost::ScriptEnvironment::Argument;
  minihost::LoadPlugin(*env_, GLYPHREEL_PLUGIN_FILE);
  clip_ = env_->Call("Glyphreel", {Argument(movie.c_str()), Argument("DFdir", game_folder.c_str())})
              .AsClip();
}

// The clip goes before the environment that holds the plug-in's code.
ReferenceClip::~ReferenceClip() { clip_ = PClip(); }

Bytes ReferenceClip::Frame(int n) {
  const PVideoFrame frame = clip_->GetFrame(n, env_.get());
  const int row = frame->GetRowSize(), height = frame->GetHeight();
  Bytes bytes;
  // RGB32 frames are stored bottom row first, so reading from the last row up puts the top first.
  // Rows lie a pitch apart, which may exceed the row size; copying only the row size drops the
  // padding.
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* p = frame->GetReadPtr() + static_cast<ptrdiff_t>(y) * frame->GetPitch();
    bytes.insert(bytes.end(), p, p + row);
  }
  return bytes;
}

}  // namespace glyphreel::cli
