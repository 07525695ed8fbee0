// vs_probe MODULE CALL...: loads MODULE into the stand-in VapourSynth core and makes each CALL
// (arguments "name=value" separated by '|', all data) to core.glyphreel.Source, printing the
// clip's properties and a digest of every frame's rows and properties, or the call's error. Built
// for Linux and for 64-bit Windows, it shows that both modules give the same clips.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "support/vscore/core.h"

namespace {

using glyphreel::vscore::Frame;

// FNV-1a, 64 bits: enough to tell two frames apart.
uint64_t Digest(const Frame& f) {
  uint64_t h = 14695981039346656037u;
  const auto mix = [&h](uint64_t byte) {
    h ^= byte;
    h *= 1099511628211u;
  };
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < f.height(); ++y) {
      for (int x = 0; x < f.width(); ++x) mix(f.At(p, x, y));
    }
  }
  for (const char* key :
       {"_DurationNum", "_DurationDen", "_ColorRange", "_Matrix", "_SARNum", "_SARDen"}) {
    mix(static_cast<uint64_t>(f.IntProperty(key)));
  }
  return h;
}

void Call(glyphreel::vscore::Core& core, const std::string& call) {
  glyphreel::vscore::Arguments arguments;
  size_t at = 0;
  while (at <= call.size()) {
    const size_t end = std::min(call.find('|', at), call.size());
    const std::string item = call.substr(at, end - at);
    const size_t equals = item.find('=');
    if (equals != std::string::npos) {
      arguments.Data(item.substr(0, equals).c_str(), item.substr(equals + 1));
    }
    at = end + 1;
  }
  glyphreel::vscore::CallResult result = core.Call("glyphreel", "Source", std::move(arguments));
  if (!result.error.empty()) {
    std::printf("error: %s\n", result.error.c_str());
    return;
  }
  const VSVideoInfo& vi = result.clip.info();
  std::printf("clip %dx%d, %" PRId64 "/%" PRId64 " fps, %d frames\n", vi.width, vi.height,
              vi.fpsNum, vi.fpsDen, vi.numFrames);
  std::vector<int> order;
  for (int n = 0; n < vi.numFrames; ++n) order.push_back(n);
  std::vector<std::string> errors;
  const std::vector<Frame> frames = core.GetFrames(result.clip, order, 4, &errors);
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i]) {
      std::printf("%zu %016" PRIx64 "\n", i, Digest(frames[i]));
    } else {
      std::printf("%zu error: %s\n", i, errors[i].c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vs_probe MODULE CALL...\n");
    return 2;
  }
  glyphreel::vscore::Core core;
  const std::string loaded = core.LoadPlugin(argv[1]);
  if (!loaded.empty()) {
    std::printf("load: %s\n", loaded.c_str());
    return 1;
  }
  std::printf("%s\n", core.DescribePlugin("glyphreel").c_str());
  for (int i = 2; i < argc; ++i) {
    std::printf("call %s\n", argv[i]);
    Call(core, argv[i]);
  }
  return 0;
}
