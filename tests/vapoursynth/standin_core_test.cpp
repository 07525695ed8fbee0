// The stand-in core refuses the clip properties the real core refuses, and then leaves the
// filter's instance to its owner, so the face's own handling of those cases is what is tested.
#include <gtest/gtest.h>

#include <string>

#include "support/vscore/core.h"

namespace glyphreel::vstest {
namespace {

int frees = 0;

const VSFrame* GLYPHREEL_VS_CC NoFrame(int, int, void*, void**, VSFrameContext*, VSCore*,
                                       const VSAPI*) {
  return nullptr;
}
void GLYPHREEL_VS_CC CountFree(void*, VSCore*, const VSAPI*) { ++frees; }

TEST(StandinCore, RefusesWhatTheCoreRefusesWithoutFreeingTheInstance) {
  vscore::Core core;
  const VSAPI* api = core.api();
  VSVideoFormat rgb24{};
  ASSERT_NE(api->getVideoFormatByID(&rgb24, kVSFormatRGB24, core.core()), 0);
  struct Case {
    const char* what;
    int64_t fps_num, fps_den;
    int width, height, frames;
    bool format_set;
    bool refused;
  };
  const Case cases[] = {
      {"25/1", 25, 1, 8, 8, 1, true, false},
      {"50/2 is not reduced", 50, 2, 8, 8, 1, true, true},
      {"a negative rate", -25, 1, 8, 8, 1, true, true},
      {"no frames", 25, 1, 8, 8, 0, true, true},
      {"only the width is 0", 25, 1, 0, 8, 1, true, true},
      {"no format", 25, 1, 8, 8, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frees = 0;
    VSVideoInfo vi{};
    if (c.format_set) vi.format = rgb24;
    vi.fpsNum = c.fps_num;
    vi.fpsDen = c.fps_den;
    vi.width = c.width;
    vi.height = c.height;
    vi.numFrames = c.frames;
    VSMap* out = api->createMap();
    api->createVideoFilter(out, "Probe", &vi, NoFrame, CountFree, fmParallel, nullptr, 0, nullptr,
                           core.core());
    EXPECT_EQ(api->mapGetError(out) != nullptr, c.refused);
    api->freeMap(out);  // drops the node, if one was made
    EXPECT_EQ(frees, c.refused ? 0 : 1);
  }
}

TEST(StandinCore, HandsOutFramesWithPaddedStrides) {
  vscore::Core core;
  vscore::Node clip =
      core.StillClip(kVSFormatRGB24, 37, 2, [](int, int x, int) { return uint8_t(x); });
  vscore::Frame frame = core.GetFrame(clip, 0);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame.stride(0), 64);  // a 37-pixel row, padded as the real core pads it
  EXPECT_EQ(frame.At(1, 36, 1), 36);
}

}  // namespace
}  // namespace glyphreel::vstest
