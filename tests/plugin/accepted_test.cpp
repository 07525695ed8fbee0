// Calls that make a clip: every accepted name of a movie, every source of a tileset, and the
// clip's size and pixels as they follow from the tileset.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "call_cases.h"
#include "plugin_session.h"

namespace glyphreel::plugintest {
namespace {

using Accepted = TreeSession;

TEST_F(Accepted, TheEntryPointDescribesThePlugin) {
  EXPECT_EQ(description_, "'Glyphreel' - Loads Dwarf Fortress CMV and CCMV movies");
  EXPECT_TRUE(env_.FunctionExists("Glyphreel"));
}

TEST_F(Accepted, TheClipIsTheMovieGridTimesTheGlyphSize) {
  for (const SizeCase& c : SizeCases()) {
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

Rgba Tinted(Rgba source, Rgba foreground) {
  return {uint8_t(source.r * foreground.r / 255), uint8_t(source.g * foreground.g / 255),
          uint8_t(source.b * foreground.b / 255), 255};
}

TEST_F(Accepted, MagentaIsKeyedOutUnlessTheTilesetHasTransparency) {
  const Palette& palette = TestPalette();
  for (const SourceCase& c : SourceCases()) {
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
