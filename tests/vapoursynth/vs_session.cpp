#include "vs_session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>

#include "call_cases.h"
#include "fixture_tree.h"
#include "image/image_file.h"

namespace glyphreel::vstest {

namespace {

// Indexed by the count of positional tokens, so a call may hold four at most. A clip uses up a
// place too: after a source, a folder and "@rgb24", the next plain token is colors.
const char* const kPositional[] = {"source", "dfdir", "tileset", "colors"};

// The AviSynth argument names of the table and their VapourSynth names.
std::string VsName(const std::string& name) {
  // The core matches argument names by case and would refuse DFdir as unknown.
  if (name == "DFdir") return "dfdir";
  return name;
}

// Returns an empty string for equal frames, so comparing the result with "" prints the first
// differing pixel on failure.
std::string FirstDifference(const PVideoFrame& avs, const vscore::Frame& vs, int width,
                            int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const plugintest::Rgba p = plugintest::PixelAt(avs, height, x, y);
      if (vs.At(0, x, y) != p.r || vs.At(1, x, y) != p.g || vs.At(2, x, y) != p.b) {
        char text[160];
        std::snprintf(text, sizeof text, "pixel %d,%d: R,G,B %d,%d,%d here, %d,%d,%d in AviSynth",
                      x, y, vs.At(0, x, y), vs.At(1, x, y), vs.At(2, x, y), p.r, p.g, p.b);
        return text;
      }
    }
  }
  return "";
}

}  // namespace

void VsSession::SetUp() {
  TreeSession::SetUp();
  // LoadPlugin answers with an error text, which is empty on success.
  ASSERT_EQ(core_.LoadPlugin(GLYPHREEL_PLUGIN_PATH), "");
}

vscore::CallResult VsSession::Source(vscore::Arguments arguments) {
  return core_.Call("glyphreel", "Source", std::move(arguments));
}

vscore::CallResult VsSession::Source(const std::vector<std::string>& tokens) {
  vscore::Arguments arguments;
  size_t position = 0;
  for (const std::string& token : tokens) {
    const size_t equals = token.find('=');
    // An empty token reads as a NUL here and goes on as an empty positional string.
    if (token[0] == '@') {
      arguments.Clip("tileset_clip", VsClipNamed(token));
      ++position;
    } else if (equals == std::string::npos) {
      arguments.Data(kPositional[position++], token);
    } else {
      // Splits at the first '=', so the value may hold more of them. Named tokens leave the
      // position alone.
      arguments.Data(VsName(token.substr(0, equals)).c_str(), token.substr(equals + 1));
    }
  }
  return Source(std::move(arguments));
}

std::string VsSession::VsErrorOf(const std::vector<std::string>& tokens) {
  vscore::CallResult result = Source(tokens);
  // A call that wrongly succeeds yields a readable text that matches no expected refusal.
  return result.error.empty() ? "(no error)" : result.error;
}

std::string VsSession::VsExpand(std::string text) {
  // Replaces the first occurrence of a mark, through its closing brace, which must be there. For
  // "{Decode:bad.cmv}" the mark takes 8 characters, the brace is at 15, and the argument is the 7
  // between.
  const auto fill = [&text](const std::string& mark, auto&& error) {
    const size_t start = text.find(mark);
    if (start == std::string::npos) return;
    const size_t end = text.find('}', start);
    const std::string argument = text.substr(start + mark.size(), end - start - mark.size());
    text.replace(start, end + 1 - start, error(argument));
  };
  // The expected words come from running the image reader itself, so they follow its messages.
  // "(read)" shows that the file was not refused after all.
  fill("{ImageSource:", [](const std::string& path) -> std::string {
    try {
      ReadImageFile(path, std::filesystem::current_path().string());
      return "(read)";
    } catch (const ImageError& error) {
      return error.what();
    }
  });
  fill("{Decode:", [](const std::string& file) { return plugintest::DecoderRefusal(file); });
  return text;
}

vscore::Node VsSession::Rgb24Clip(const Picture& picture, bool with_alpha) {
  // Both samplers refer to the picture without copying it, and callers pass temporaries, so they
  // must not be used after this call returns.
  const auto sample = [&picture](int plane, int x, int y) {
    const plugintest::Rgba& p = picture.pixels[size_t(y) * picture.width + x];
    return plane == 0 ? p.r : plane == 1 ? p.g : p.b;
  };
  const vscore::Core::Sample alpha = [&picture](int, int x, int y) {
    return picture.pixels[size_t(y) * picture.width + x].a;
  };
  return core_.StillClip(kVSFormatRGB24, picture.width, picture.height, sample,
                         with_alpha ? &alpha : nullptr);
}

vscore::Node VsSession::VsClipNamed(const std::string& name) {
  using plugintest::kGlyphHeight;
  using plugintest::kGlyphWidth;
  if (name == "@yuy2") {
    // VapourSynth has no packed YUY2 in API 4, so 8-bit YUV 4:4:4 serves as the clip that is not
    // RGB.
    return core_.StillClip(0x30080000u /* YUV444P8 */, 32, 48, [](int, int, int) { return 128; });
  }
  if (name == "@rgb24") return Rgb24Clip(plugintest::GlyphSheet(kGlyphWidth, kGlyphHeight), false);
  // The fourth channel of an RGB32 picture travels as a separate alpha here.
  if (name == "@rgb32") return Rgb24Clip(plugintest::GlyphSheet(kGlyphWidth, kGlyphHeight), true);
  if (name == "@rgb32-alpha") return Rgb24Clip(plugintest::SheetWithAlpha(), true);
  if (name == "@empty") return Rgb24Clip(Picture(0, 0, plugintest::kMagenta), false);
  if (name == "@rgb48") {
    return core_.StillClip(0x20100000u /* RGB48 */, 32, 48, [](int, int, int) { return 255; });
  }
  int width = 0, height = 0;
  // Both numbers must be read for a match: "@rgb32:16x8" gives a picture 16 wide and 8 high.
  if (std::sscanf(name.c_str(), "@rgb32:%dx%d", &width, &height) == 2) {
    return Rgb24Clip(Picture(width, height, plugintest::kMagenta), true);
  }
  ADD_FAILURE() << "no test clip is called " << name;
  return vscore::Node();
}

void VsSession::ExpectSameClip(const PClip& avs, const vscore::Node& vs, int threads,
                               int most_frames) {
  ASSERT_TRUE(avs);
  ASSERT_TRUE(vs);
  const VideoInfo& avi = avs->GetVideoInfo();
  const VSVideoInfo& vi = vs.info();
  // The core refuses a rate that is not reduced, so the AviSynth one is reduced first: 50/2 has
  // divisor 2 and becomes 25/1.
  const int64_t divisor = std::gcd(int64_t{avi.fps_numerator}, int64_t{avi.fps_denominator});
  EXPECT_EQ(vi.format.colorFamily, cfRGB);
  EXPECT_EQ(vi.format.bitsPerSample, 8);
  EXPECT_EQ(vi.format.numPlanes, 3);
  EXPECT_EQ(vi.fpsNum, avi.fps_numerator / divisor);
  EXPECT_EQ(vi.fpsDen, avi.fps_denominator / divisor);
  // These three stop the check on a mismatch, because the frame order and the pixel loops below
  // rely on them.
  ASSERT_EQ(vi.width, avi.width);
  ASSERT_EQ(vi.height, avi.height);
  ASSERT_EQ(vi.numFrames, avi.num_frames);

  std::vector<int> order(size_t(vi.numFrames));
  std::iota(order.begin(), order.end(), 0);
  // The fixed seed repeats the same order on each run. Cutting the list after the shuffle leaves
  // frames from all over the clip; a negative most_frames keeps them all.
  std::shuffle(order.begin(), order.end(), std::mt19937(12345));
  if (most_frames >= 0 && order.size() > size_t(most_frames)) order.resize(size_t(most_frames));
  std::vector<std::string> errors;
  const std::vector<vscore::Frame> frames = core_.GetFrames(vs, order, threads, &errors);
  for (size_t i = 0; i < order.size(); ++i) {
    const int n = order[i];
    SCOPED_TRACE("frame " + std::to_string(n));
    ASSERT_TRUE(frames[i]) << errors[i];
    const vscore::Frame& f = frames[i];
    EXPECT_EQ(f.format_id(), kVSFormatRGB24);
    // A frame's duration is the inverse of the rate: 25/1 gives 1/25.
    EXPECT_EQ(f.IntProperty("_DurationNum"), vi.fpsDen);
    EXPECT_EQ(f.IntProperty("_DurationDen"), vi.fpsNum);
    EXPECT_EQ(f.IntProperty("_ColorRange"), 0);
    EXPECT_EQ(f.IntProperty("_Matrix"), 0);
    EXPECT_EQ(f.IntProperty("_SARNum"), 1);
    EXPECT_EQ(f.IntProperty("_SARDen"), 1);
    EXPECT_EQ(f.PropertyCount(), 6) << "no _Alpha or other property of ours";
    ASSERT_EQ(FirstDifference(avs->GetFrame(n, &env_), f, vi.width, vi.height), "");
  }
}

}  // namespace glyphreel::vstest
