// ConvertToRGB32 and ColorKeyMask, on still clips made from known pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "minihost/script_environment.h"
#include "minihost/still_clip.h"
#include "support/test_clips.h"

namespace {

using minihost::MakeStillClip;
using minihost::ScriptEnvironment;

// Byte i of picture row y (top first) of frame 0.
const uint8_t* PictureRow(const PVideoFrame& f, int height, int y) {
  // RGB frames are stored bottom row first, so picture row 0 of a 2-row frame lies one pitch in
  // and row 1 lies at the read pointer. Stepping by the pitch skips the padding. The pointer is
  // usable only while the caller holds the frame, and y is not checked against the height.
  return f->GetReadPtr() + (height - 1 - y) * f->GetPitch();
}

TEST(ConvertToRGB32, Rgb24KeepsTheColoursAndGainsFullAlpha) {
  ScriptEnvironment env;
  // 2x2, top row first: $102030 and $405060, then $708090 and $A0B0C0 (B,G,R bytes).
  PClip rgb24 =
      MakeStillClip(&env, VideoInfo::CS_BGR24, 2, 2,
                    {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70, 0xC0, 0xB0, 0xA0});
  PClip rgb32 = env.Call("ConvertToRGB32", {rgb24}).AsClip();
  ASSERT_EQ(rgb32->GetVideoInfo().pixel_type, VideoInfo::CS_BGR32);
  PVideoFrame f = rgb32->GetFrame(0, &env);
  const std::vector<uint8_t> top(PictureRow(f, 2, 0), PictureRow(f, 2, 0) + 8);
  const std::vector<uint8_t> bottom(PictureRow(f, 2, 1), PictureRow(f, 2, 1) + 8);
  EXPECT_EQ(top, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0xFF}));
  EXPECT_EQ(bottom, (std::vector<uint8_t>{0x90, 0x80, 0x70, 0xFF, 0xC0, 0xB0, 0xA0, 0xFF}));
}

TEST(ConvertToRGB32, Rgb32IsReturnedAsTheSameClip) {
  ScriptEnvironment env;
  PClip rgb32 = MakeStillClip(&env, VideoInfo::CS_BGR32, 1, 1, {1, 2, 3, 4});
  // Compares the clip pointers, so even a filter passing the frames through unchanged would fail:
  // no new clip may be put in between.
  EXPECT_EQ(env.Invoke("ConvertToRGB32", rgb32).AsClip().get(), rgb32.get());
}

TEST(ConvertToRGB32, Yuy2UsesTheRec601LimitedRangeMatrix) {
  ScriptEnvironment env;
  // One row of 4 pixels: black and white share chroma 128; then pure red's Y, U, V twice.
  PClip yuy2 = MakeStillClip(&env, VideoInfo::CS_YUY2, 4, 1, {16, 128, 235, 128, 81, 90, 81, 240});
  PVideoFrame f = env.Call("ConvertToRGB32", {yuy2}).AsClip()->GetFrame(0, &env);
  const uint8_t* p = f->GetReadPtr();
  // Limited range stretches Y 16..235 to 0..255: (16 - 16) * 255 / 219 is 0 and (235 - 16) * 255 /
  // 219 is 255. Chroma 128 adds no colour, so all three components are equal.
  EXPECT_EQ((std::vector<uint8_t>(p, p + 8)),
            (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 255, 255}));
  // For Y 81, U 90, V 240 the matrix gives red of about 1.164 * 65 + 1.596 * 112 = 254 and puts
  // blue and green just below 0, where they clamp. The bounds leave room for rounding.
  EXPECT_LE(p[8], 2);  // blue
  EXPECT_LE(p[9], 2);  // green
  EXPECT_GE(p[10], 253);
}

// Two steps beyond the default tolerance of 10, so each row has pixels on both sides of the limits
// tested below. Raise it if a case with a tolerance of 12 or more is added.
constexpr int kDelta = 12;  // deltas -12..12 on one component a row
constexpr int kSpan = 2 * kDelta + 1;

// Three rows around the key $808080 at alpha 200: row c varies component c (0 B, 1 G, 2 R).
PClip AroundGray(ScriptEnvironment& env) {
  std::vector<uint8_t> rows;
  for (int component = 0; component < 3; ++component) {
    for (int d = -kDelta; d <= kDelta; ++d) {
      uint8_t px[4] = {0x80, 0x80, 0x80, 200};
      // Stays within 116..140, so the byte cannot wrap. The other two components equal the key
      // exactly, which leaves this component's tolerance alone to decide whether the pixel is
      // keyed.
      px[component] = static_cast<uint8_t>(0x80 + d);
      rows.insert(rows.end(), px, px + 4);
    }
  }
  return MakeStillClip(&env, VideoInfo::CS_BGR32, kSpan, 3, rows);
}

TEST(ColorKeyMask, KeysWithinEachComponentsToleranceAndTouchesOnlyAlpha) {
  struct Case {
    const char* label;
    std::vector<ScriptEnvironment::Argument> tolerances;
    int colour;
    int tol[3];  // B, G, R
  };
  // One tolerance serves all three components, and three are taken in the order B, G, R. For 256 +
  // 4 only the low byte counts, giving 4; used whole, 260 would key every pixel in the clip.
  const Case cases[] = {
      {"default", {}, 0x808080, {10, 10, 10}},
      {"one", {3}, 0x808080, {3, 3, 3}},
      {"three", {3, 5, 7}, 0x808080, {3, 5, 7}},
      {"zero", {0}, 0x808080, {0, 0, 0}},
      {"low 8 bits", {256 + 4}, 0x808080, {4, 4, 4}},
      {"high colour bits ignored", {}, static_cast<int>(0xFF808080u), {10, 10, 10}},
  };
  ScriptEnvironment env;
  PClip source = AroundGray(env);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<ScriptEnvironment::Argument> args = {source, c.colour};
    // Tolerances follow the clip and the colour. An empty list leaves them out of the call
    // altogether, which is how the defaults are reached.
    args.insert(args.end(), c.tolerances.begin(), c.tolerances.end());
    PClip keyed = env.Call("ColorKeyMask", args).AsClip();
    PVideoFrame f = keyed->GetFrame(0, &env);
    PVideoFrame in = source->GetFrame(0, &env);
    for (int component = 0; component < 3; ++component) {
      const uint8_t* row = PictureRow(f, 3, component);
      const uint8_t* original = PictureRow(in, 3, component);
      for (int i = 0; i < kSpan; ++i) {
        const int d = i - kDelta;
        SCOPED_TRACE(testing::Message() << "component " << component << ", delta " << d);
        // The limit itself is keyed: with tolerances 3, 5, 7 the green row loses its alpha at
        // delta -5 and keeps 200 at -6.
        EXPECT_EQ(row[4 * i + 3], std::abs(d) <= c.tol[component] ? 0 : 200);
        // Colour bytes are compared for keyed and unkeyed pixels alike, since keying may change
        // the alpha only.
        EXPECT_EQ(std::vector<uint8_t>(row + 4 * i, row + 4 * i + 3),
                  std::vector<uint8_t>(original + 4 * i, original + 4 * i + 3));
      }
    }
  }
}

TEST(ColorKeyMask, MagentaKeysTheFirstElevenStepsAndAnyAlpha) {
  ScriptEnvironment env;
  std::vector<uint8_t> row;
  for (int i = 0; i <= 11; ++i) {  // (R, G, B) = (255 - i, i, 255 - i), opaque
    row.insert(row.end(), {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i),
                           static_cast<uint8_t>(255 - i), 255});
  }
  // Two exact matches at indexes 12 and 13, one already transparent and one half so: the alpha a
  // pixel comes with plays no part in the match.
  row.insert(row.end(), {255, 0, 255, 0});
  row.insert(row.end(), {255, 0, 255, 128});
  PClip source = MakeStillClip(&env, VideoInfo::CS_BGR32, 14, 1, row);
  PVideoFrame f = env.Call("ColorKeyMask", {source, 0xFF00FF}).AsClip()->GetFrame(0, &env);
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    // Step 10 is (245, 10, 245), just within the default tolerance of 10 on each component. Step
    // 11 is one too far on all three, so it alone stays opaque.
    EXPECT_EQ(f->GetReadPtr()[4 * i + 3], i == 11 ? 255 : 0);
  }
}

TEST(ColorKeyMask, RefusesOtherPixelTypesAndAMissingColour) {
  ScriptEnvironment env;
  PClip rgb24 = MakeStillClip(&env, VideoInfo::CS_BGR24, 1, 1, {1, 2, 3});
  try {
    // A colour is given, so the arguments match the function and only the pixel type can be the
    // reason for the refusal.
    env.Call("ColorKeyMask", {rgb24, 0});
    FAIL() << "RGB24 was keyed";
  } catch (const AvisynthError& e) {
    EXPECT_STREQ(e.msg, "ColorKeyMask: requires RGB32, RGB64 or Planar RGBA input");
  }
  PClip rgb32 = MakeStillClip(&env, VideoInfo::CS_BGR32, 1, 1, {1, 2, 3, 4});
  try {
    env.Call("ColorKeyMask", {rgb32});
    FAIL() << "no colour given, yet keyed";
  } catch (const AvisynthError& e) {
    EXPECT_STREQ(e.msg, "Script error: Invalid arguments to function 'ColorKeyMask'.");
  }
}

TEST(ColorKeyMask, RefusesAFrameSmallerThanItsClipInsteadOfReadingPastIt) {
  ScriptEnvironment env;
  PClip small = MakeStillClip(&env, VideoInfo::CS_BGR32, 2, 2, std::vector<uint8_t>(16, 255));
  // Creating the filter must succeed, as it happens outside the EXPECT_THROW. The mismatch is
  // found only when a frame is asked for and its real 2x2 size can be seen.
  PClip keyed = env.Call("ColorKeyMask",
                         {PClip(new glyphreel::testclips::OverstatedClip(small, 64, 64)), 0xFF00FF})
                    .AsClip();
  EXPECT_THROW(keyed->GetFrame(0, &env), AvisynthError);
}

TEST(MakeStillClip, RefusesBytesThatDoNotMakeThePicture) {
  ScriptEnvironment env;
  // A 2x2 RGB32 picture needs 16 bytes and gets 3.
  EXPECT_THROW(MakeStillClip(&env, VideoInfo::CS_BGR32, 2, 2, {1, 2, 3}), AvisynthError);
  // Six bytes are exactly a 2x2 YV12 picture (4 luma, 1 U, 1 V), so the pixel type is what is
  // refused here, not the byte count.
  EXPECT_THROW(MakeStillClip(&env, VideoInfo::CS_YV12, 2, 2, std::vector<uint8_t>(6)),
               AvisynthError);
}

}  // namespace
