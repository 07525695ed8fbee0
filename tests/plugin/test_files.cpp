/*
 * Makes the inputs that plug-in tests need on disk and turns rendered frames back into comparable
 * pixels. WriteGameFolder ties the writers together: it lays out the folders, then fills them with
 * settings, the fixed test palette as text and a generated glyph sheet. In the other direction,
 * PixelAt undoes the frame's memory layout, and WriteFramePng applies it to each pixel before
 * saving. Failed writes throw, so a test stops there rather than running on missing input.
 */
#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace glyphreel::plugintest {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& name)
    : path_(std::string(GLYPHREEL_TEST_OUTPUT) + "/plugin-scratch/" + name + "-" +
            std::to_string(getpid())) {
  // Process ids get reused, so a folder left by a killed run could have this very name; clearing
  // it first keeps the start empty.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing filesystem_error, which would end the
  // process if it left a destructor.
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::File(const std::string& relative) const {
  const std::string file = path_ + "/" + relative;
  fs::create_directories(fs::path(file).parent_path());
  return file;
}

Picture GlyphSheet(int glyph_width, int glyph_height) {
  Picture sheet(16 * glyph_width, 16 * glyph_height, kMagenta);
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      // With 8 by 12 glyphs, row 1 and column 2 mark pixel (16, 12).
      sheet.at(column * glyph_width, row * glyph_height) = kInk;
    }
  }
  return sheet;
}

void WritePng(const std::string& path, const Picture& picture, bool with_alpha) {
  std::vector<uint8_t> bytes;
  for (const Rgba& p : picture.pixels) {
    bytes.insert(bytes.end(), {p.r, p.g, p.b});
    if (with_alpha) bytes.push_back(p.a);
  }
  const int channels = with_alpha ? 4 : 3;
  // The last argument is the stride in bytes; rows are packed without padding, so it is exactly
  // width times channels.
  if (!stbi_write_png(path.c_str(), picture.width, picture.height, channels, bytes.data(),
                      picture.width * channels)) {
    throw std::runtime_error("could not write " + path);
  }
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  // A failed open also leaves the stream in a failed state, so this check covers it too.
  if (!file) throw std::runtime_error("could not write " + path);
}

const Palette& TestPalette() {
  static const Palette palette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                  0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                  0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  return palette;
}

std::string ColorsText(const Palette& palette) {
  static const char* const kNames[16] = {
      "BLACK", "BLUE",  "GREEN",  "CYAN",  "RED",  "MAGENTA",  "BROWN",  "LGRAY",
      "DGRAY", "LBLUE", "LGREEN", "LCYAN", "LRED", "LMAGENTA", "YELLOW", "WHITE"};
  std::string text;
  for (int i = 0; i < 16; ++i) {
    const uint32_t c = palette[i];
    // Entry 1, 0x000080, gives BLUE_R:0, BLUE_G:0 and BLUE_B:128; the names must stay in palette
    // order.
    text += "[" + std::string(kNames[i]) + "_R:" + std::to_string((c >> 16) & 255) + "]\n";
    text += "[" + std::string(kNames[i]) + "_G:" + std::to_string((c >> 8) & 255) + "]\n";
    text += "[" + std::string(kNames[i]) + "_B:" + std::to_string(c & 255) + "]\n";
  }
  return text;
}

Rgba Colour(uint32_t rrggbb) {
  return {uint8_t(rrggbb >> 16), uint8_t(rrggbb >> 8), uint8_t(rrggbb), 255};
}

void WriteGameFolder(const std::string& folder, const std::string& init_text,
                     const std::string& font_file, int glyph_width, int glyph_height) {
  fs::create_directories(folder + "/data/init");
  fs::create_directories(folder + "/data/art");
  WriteText(folder + "/data/init/init.txt", init_text);
  WriteText(folder + "/data/init/colors.txt", ColorsText(TestPalette()));
  WritePng(folder + "/data/art/" + font_file, GlyphSheet(glyph_width, glyph_height), false);
}

Rgba PixelAt(const PVideoFrame& frame, int height, int x, int y) {
  // RGB32 rows are stored bottom-up, so in a frame 100 high y = 0 reads row 99; the bytes of a
  // pixel lie as B, G, R, A.
  const uint8_t* p = frame->GetReadPtr() + ptrdiff_t(height - 1 - y) * frame->GetPitch() + 4 * x;
  return {p[2], p[1], p[0], p[3]};
}

void WriteFramePng(const std::string& path, const PVideoFrame& frame, int width, int height) {
  Picture picture(width, height, Rgba{0, 0, 0, 0});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.at(x, y) = PixelAt(frame, height, x, y);
  }
  WritePng(path, picture, true);
}

}  // namespace glyphreel::plugintest
