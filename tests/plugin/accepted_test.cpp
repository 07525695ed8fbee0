// Calls that make a clip: every accepted name of a movie, every source of a tileset, and the
// clip's size and pixels as they follow from the tileset.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "call_cases.h"
#include "host_with_plugin.h"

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
    // Declared outside the macro, which runs its statement in a scope of its own.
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

// The movie clip's facts in the host's terms, which each face translates: the core's own tests
// hold the facts themselves.
TEST_F(Accepted, TheClipTellsItsHostTheMoviesRateAndSilentAudio) {
  const PClip clip = Glyphreel(ArgumentsFrom(SizeCases().front().call)).AsClip();
  ASSERT_TRUE(clip);
  const VideoInfo& vi = clip->GetVideoInfo();
  // The host may keep the reference, so a second call must give the same object.
  EXPECT_EQ(&clip->GetVideoInfo(), &vi);
  EXPECT_EQ(vi.fps_numerator, 100u);
  // An ASSERT, because the sample count below divides by this value.
  ASSERT_GE(vi.fps_denominator, 1u);
  EXPECT_EQ(vi.audio_samples_per_second, 44100);
  EXPECT_EQ(vi.sample_type, VideoInfo::SAMPLE_INT16);
  EXPECT_EQ(vi.nchannels, 1);
  EXPECT_EQ(vi.image_type, 0);
  // Frames divided by the frame rate give seconds, then samples. With 2 frames and a denominator
  // of 2 the rate is 50, so 0.04 s gives 1764 samples. The cast drops any fraction only at the
  // end.
  EXPECT_EQ(vi.num_audio_samples,
            static_cast<int64_t>(static_cast<double>(vi.num_frames) /
                                 (100.0 / static_cast<double>(vi.fps_denominator)) * 44100));
  EXPECT_EQ(clip->GetVersion(), 3);
  for (int n : {0, 1, -1, 1000}) EXPECT_FALSE(clip->GetParity(n));
  clip->SetCacheHints(1, 100);
  // Seven mono 16-bit samples take 14 bytes. Those must become zero even for a start far past the
  // clip's end, and the other 18 must keep their filler, which shows a write beyond the request.
  std::vector<uint8_t> audio(32, 0x5A);
  clip->GetAudio(audio.data(), 1000000000000, 7, &env_);
  for (size_t i = 0; i < audio.size(); ++i) EXPECT_EQ(audio[i], i < 14 ? 0 : 0x5A) << "byte " << i;
}

TEST_F(Accepted, TheDefaultGameFolderIsUsedWhenItExists) {
  // The test creates this folder and then deletes it whole, so it must not run where the path
  // leads outside the test tree.
  if (!DefaultGameFolderIsInTheTree()) GTEST_SKIP() << "the default game folder is the system's";
  WriteGameFolder(kDefaultGameFolder, "[FULLFONT:font.png]", "font.png", kGlyphWidth, kGlyphHeight);
  AVSValue result;
  // EXPECT rather than ASSERT: a failure here still reaches the removal below, where ASSERT would
  // return and leave the folder behind.
  EXPECT_NO_THROW(result = Glyphreel({"m.cmv"}));
  EXPECT_TRUE(result.IsClip());
  // Lets go of the clip before the folder it was made from is deleted.
  result = AVSValue();
  std::filesystem::remove_all(kDefaultGameFolder);
}

// Scales each channel and rounds down: 128 under 200 gives 25600 / 255 = 100. A source of 255
// gives the foreground itself, 0 gives 0, and the result is opaque.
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
    // Indexed by column below, so kMovieColumns must not exceed its length.
    const uint8_t attributes[] = {kCell0Attribute, kCell1Attribute};
    for (int cell = 0; cell < kMovieColumns; ++cell) {
      SCOPED_TRACE("cell " + std::to_string(cell));
      const uint8_t a = attributes[cell];
      // Bits 0 to 2 pick the foreground and bit 6 adds 8; bits 3 to 5 pick the background, which
      // stays within the first eight colours. An attribute of 74 gives foreground 2 + 8 = 10 and
      // background 1.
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
