// The VapourSynth face's argument map, through the stand-in core: arguments of every kind the
// core lets through (texts with any bytes, none terminated, clips of several formats, numbers
// under a text's name, names the face does not know) and the movie they name. The call gives a
// clip that draws, or an error that is the plug-in's ("Glyphreel: ...") or the core's own
// refusal of the map before the plug-in sees it; afterwards no map, node or frame is left alive.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "face_fixture.h"
#include "fuzz_check.h"
#include "support/vscore/core.h"

namespace {

using glyphreel::fuzz::IsPluginMessage;
using glyphreel::fuzz::StartsWith;
using glyphreel::fuzz::ValueKind;
namespace vscore = glyphreel::vscore;

constexpr int64_t kMaxCellsDrawn = 1 << 12;

struct Fixture {
  glyphreel::fuzz::FaceFolder folder;
  vscore::Core core;
  std::vector<vscore::Node> clips;
  vscore::Alive baseline{};
};

Fixture& TheFixture() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    FUZZ_CHECK(f->core.LoadPlugin(GLYPHREEL_PLUGIN_PATH).empty(), "the plug-in does not load");
    const vscore::Core::Sample sheet = [](int plane, int x, int y) {
      return uint8_t(x % 2 == 0 && y % 3 == 0 ? 255 : plane == 1 ? 0 : 255);
    };
    const vscore::Core::Sample half = [](int, int x, int) { return uint8_t(x * 40); };
    f->clips.push_back(f->core.StillClip(kVSFormatRGB24, 32, 48, sheet));
    f->clips.push_back(f->core.StillClip(kVSFormatRGB24, 32, 48, sheet, &half));
    f->clips.push_back(f->core.StillClip(kVSFormatRGB24, 32, 48, sheet, &half, kVSFormatGray8, 16));
    f->clips.push_back(f->core.StillClip(kVSFormatRGB24, 15, 16, sheet));
    f->clips.push_back(f->core.StillClip(kVSFormatGray8, 32, 48, sheet));
    f->clips.push_back(f->core.StillClip(0x30080000u /* YUV444P8 */, 32, 48, sheet));
    f->clips.push_back(f->core.StillClip(0x20100000u /* RGB48 */, 32, 48, sheet));
    f->clips.push_back(f->core.StillClip(kVSFormatRGB24, 0, 0, sheet));
    f->baseline = vscore::AliveNow();
    return f;
  }();
  return *fixture;
}

void CheckClip(vscore::Core& core, const vscore::Node& clip) {
  const VSVideoInfo& vi = clip.info();
  FUZZ_CHECK(vi.numFrames >= 1 && vi.width >= 1 && vi.height >= 1,
             std::to_string(vi.numFrames) + " frames of " + std::to_string(vi.width) + " x " +
                 std::to_string(vi.height));
  for (int n : {0, vi.numFrames - 1}) {
    std::string error;
    const vscore::Frame frame = core.GetFrame(clip, n, &error);
    FUZZ_CHECK(frame || IsPluginMessage(error), "frame " + std::to_string(n) + ": " + error);
    if (frame) {
      FUZZ_CHECK(frame.width() == vi.width && frame.height() == vi.height, "frame size");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheFixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = TheFixture();
  const auto call =
      f.folder.TakeCall(data, size, {"source", "dfdir", "tileset", "tileset_clip", "colors"});
  if (!call) return 0;
  {
    vscore::Arguments arguments;
    for (const auto& argument : call->arguments) {
      // The map keeps a positional argument under no name; the core's calls have none.
      const char* key = argument.name.empty() ? "source" : argument.name.c_str();
      switch (argument.kind) {
        case ValueKind::kText:
          arguments.Data(key, argument.text);
          break;
        case ValueKind::kClip:
          arguments.Clip(key, f.clips[static_cast<size_t>(argument.number) % f.clips.size()]);
          break;
        case ValueKind::kInt:
        case ValueKind::kBool:
          arguments.Int(key, argument.number);
          break;
        case ValueKind::kFloat:
          arguments.Float(key, argument.real);
          break;
      }
    }
    const vscore::CallResult result = f.core.Call("glyphreel", "Source", std::move(arguments));
    if (result.error.empty()) {
      FUZZ_CHECK(result.clip, "the call gave neither a clip nor an error");
      const VSVideoInfo& vi = result.clip.info();
      if (int64_t{vi.width} * vi.height <= kMaxCellsDrawn * 6) CheckClip(f.core, result.clip);
    } else {
      FUZZ_CHECK(IsPluginMessage(result.error) || StartsWith(result.error, "Source: "),
                 result.error);
    }
  }
  const vscore::Alive now = vscore::AliveNow();
  FUZZ_CHECK(now == f.baseline, "alive after the call: " + std::to_string(now.frames) +
                                    " frames, " + std::to_string(now.nodes) + " nodes, " +
                                    std::to_string(now.maps) + " maps");
  return 0;
}
