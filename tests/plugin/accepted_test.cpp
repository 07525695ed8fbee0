// Calls that make a clip: every accepted name of a movie, every source of a tileset, and the
// clip's size and pixels as they follow from the tileset.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugin_session.h"

namespace glyphreel::plugintest {
namespace {

using Accepted = TreeSession;

TEST_F(Accepted, TheEntryPointDescribesThePlugin) {
  EXPECT_EQ(description_, "'Glyphreel' - Loads Dwarf Fortress CMV and CCMV movies");
  EXPECT_TRUE(env_.FunctionExists("Glyphreel"));
}

struct SizeCase {
  const char* what;
  std::vector<std::string> call;
  int glyph_width, glyph_height;
};

const SizeCase kSizeCases[] = {
    {"lower-case cmv", {"m.cmv", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
    {"upper-case CMV", {"M.CMV", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
    {"mixed-case Cmv", {"m.Cmv", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
    {"a CCMV, told apart by its content", {"m.CCMV", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
    {"a name that is only an extension", {".cmv", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
    {"no dot, a path that reads ccmv", {"ccmv", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
    {"a dot in the folder too", {"dotted.d/m.cmv", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
    {"a game folder with a trailing slash", {"m.cmv", "DFdir=game/"}, kGlyphWidth, kGlyphHeight},
    {"colors as given, not joined to the folder",
     {"m.cmv", "DFdir=nocolors", "colors=colors.txt"},
     kGlyphWidth,
     kGlyphHeight},
    {"FULLFONT up to its first space", {"m.cmv", "DFdir=spacefont"}, kGlyphWidth, kGlyphHeight},
    {"a FULLFONT name with spaces", {"m.cmv", "DFdir=longfont"}, kGlyphWidth, kGlyphHeight},
    {"a tileset path, not joined to the folder",
     {"m.cmv", "DFdir=game", "tileset=sheet.png"},
     kGlyphWidth,
     kGlyphHeight},
    {"a clip needs no init.txt",
     {"m.cmv", "nogame", "@rgb32", "colors.txt"},
     kGlyphWidth,
     kGlyphHeight},
    {"a 128 x 192 font", {"m.cmv", "DFdir=bigfont"}, 8, 12},
    {"130 wide still gives 8", {"m.cmv", "game", "@rgb32:130x192"}, 8, 12},
    {"the smallest tileset", {"m.cmv", "game", "@rgb32:16x16"}, 1, 1},
};

TEST_F(Accepted, TheClipIsTheMovieGridTimesTheGlyphSize) {
  for (const SizeCase& c : kSizeCases) {
    SCOPED_TRACE(c.what);
    AVSValue result;
    ASSERT_NO_THROW(result = Glyphreel(ArgumentsFrom(c.call)));
    ASSERT_TRUE(result.IsClip());
    const VideoInfo& vi = result.AsClip()->GetVideoInfo();
    EXPECT_EQ(vi.pixel_type, VideoInfo::CS_BGR32);
    EXPECT_EQ(vi.width, kMovieColumns * c.glyph_width);
    EXPECT_EQ(vi.height, kMovieRows * c.glyph_height);
    EXPECT_EQ(vi.num_frames, 2);
  }
}

TEST_F(Accepted, TheDefaultGameFolderIsUsedWhenItExists) {
  if (!DefaultGameFolderIsInTheTree()) GTEST_SKIP() << "the default game folder is the system's";
  WriteGameFolder(kDefaultGameFolder, "[FULLFONT:font.png]", "font.png", kGlyphWidth, kGlyphHeight);
  AVSValue result;
  EXPECT_NO_THROW(result = Glyphreel({"m.cmv"}));
  EXPECT_TRUE(result.IsClip());
  result = AVSValue();
  std::filesystem::remove_all(kDefaultGameFolder);
}

// What frame 0 shows in each cell: the glyph's top-left pixel is white ink, the rest magenta,
// which is the background colour where the tileset was keyed.
struct SourceCase {
  const char* what;
  std::vector<std::string> call;
  bool keyed;
};

const SourceCase kSourceCases[] = {
    {"the game's font, opaque", {"m.cmv", "DFdir=game"}, true},
    {"the game's font, in a CCMV", {"m.CCMV", "DFdir=game"}, true},
    {"an RGB image", {"m.cmv", "DFdir=game", "tileset=sheet.png"}, true},
    {"an RGBA image with transparency", {"m.cmv", "DFdir=game", "tileset=sheet-alpha.png"}, false},
    {"an opaque RGB32 clip", {"m.cmv", "game", "@rgb32"}, true},
    {"an RGB32 clip with transparency", {"m.cmv", "game", "@rgb32-alpha"}, false},
    {"an RGB24 clip, brought to RGB32", {"m.cmv", "game", "@rgb24"}, true},
};

Rgba Tinted(Rgba source, Rgba foreground) {
  return {uint8_t(source.r * foreground.r / 255), uint8_t(source.g * foreground.g / 255),
          uint8_t(source.b * foreground.b / 255), 255};
}

TEST_F(Accepted, MagentaIsKeyedOutUnlessTheTilesetHasTransparency) {
  const Palette& palette = TestPalette();
  for (const SourceCase& c : kSourceCases) {
    SCOPED_TRACE(c.what);
    AVSValue result;
    ASSERT_NO_THROW(result = Glyphreel(ArgumentsFrom(c.call)));
    const PClip clip = result.AsClip();
    const PVideoFrame frame = clip->GetFrame(0, &env_);
    const int height = clip->GetVideoInfo().height;
    const uint8_t attributes[] = {kCell0Attribute, kCell1Attribute};
    for (int cell = 0; cell < kMovieColumns; ++cell) {
      SCOPED_TRACE("cell " + std::to_string(cell));
      const uint8_t a = attributes[cell];
      const Rgba foreground = Colour(palette[(a & 7) + ((a & 64) ? 8 : 0)]);
      const Rgba background = Colour(palette[(a >> 3) & 7]);
      const int x = cell * kGlyphWidth;
      EXPECT_EQ(PixelAt(frame, height, x, 0), foreground);
      EXPECT_EQ(PixelAt(frame, height, x + 1, 0),
                c.keyed ? background : Tinted(kMagenta, foreground));
      EXPECT_EQ(PixelAt(frame, height, x, kGlyphHeight - 1),
                c.keyed ? background : Tinted(kMagenta, foreground));
    }
  }
}

}  // namespace
}  // namespace glyphreel::plugintest
