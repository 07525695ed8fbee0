// The AviSynth faces' values, through our host with one of the module's entries (the C one for
// the cface target, the 2.5 one for cppface, GLYPHREEL_FUZZ_FACE): positional and named
// arguments of every kind a script can pass (texts of any bytes, clips of several pixel types,
// numbers and booleans where texts are wanted, names the face does not know) and the movie they
// name. The call gives a clip that draws, or the plug-in's error ("Glyphreel: ..."), or the
// host's own refusal ("Script error: ...") of arguments that match no registration.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "face_fixture.h"
#include "fuzz_check.h"
#include "minihost/plugin_loader.h"
#include "minihost/script_environment.h"
#include "minihost/still_clip.h"

namespace {

using glyphreel::fuzz::IsPluginMessage;
using glyphreel::fuzz::StartsWith;
using glyphreel::fuzz::ValueKind;

constexpr int64_t kMaxPixelsDrawn = 6 << 12;

struct Fixture {
  glyphreel::fuzz::FaceFolder folder;
  std::unique_ptr<minihost::ScriptEnvironment> env;
  std::vector<PClip> clips;
};

std::vector<uint8_t> Pixels(int width, int height, int bytes_per_pixel) {
  std::vector<uint8_t> pixels(size_t(width) * height * bytes_per_pixel);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 % 256);
  return pixels;
}

Fixture& TheFixture() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    f->env = std::make_unique<minihost::ScriptEnvironment>();
    minihost::LoadPlugin(*f->env, GLYPHREEL_PLUGIN_PATH, minihost::PluginFace::GLYPHREEL_FUZZ_FACE);
    IScriptEnvironment* env = f->env.get();
    f->clips.push_back(
        minihost::MakeStillClip(env, VideoInfo::CS_BGR32, 32, 48, Pixels(32, 48, 4)));
    f->clips.push_back(
        minihost::MakeStillClip(env, VideoInfo::CS_BGR24, 32, 48, Pixels(32, 48, 3)));
    f->clips.push_back(minihost::MakeStillClip(env, VideoInfo::CS_YUY2, 32, 48, Pixels(32, 48, 2)));
    f->clips.push_back(
        minihost::MakeStillClip(env, VideoInfo::CS_BGR32, 15, 16, Pixels(15, 16, 4)));
    f->clips.push_back(
        minihost::MakeStillClip(env, VideoInfo::CS_BGR32, 16, 16, Pixels(16, 16, 4)));
    return f;
  }();
  return *fixture;
}

void CheckClip(IScriptEnvironment* env, const PClip& clip) {
  const VideoInfo& vi = clip->GetVideoInfo();
  FUZZ_CHECK(vi.pixel_type == VideoInfo::CS_BGR32 && vi.num_frames >= 0, "clip properties");
  if (int64_t{vi.width} * vi.height > kMaxPixelsDrawn) return;
  for (int n : {0, vi.num_frames - 1, vi.num_frames}) {
    const PVideoFrame frame = clip->GetFrame(n, env);
    FUZZ_CHECK(frame && frame->GetRowSize() == vi.width * 4 && frame->GetHeight() == vi.height,
               "frame " + std::to_string(n));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheFixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = TheFixture();
  const auto call = f.folder.TakeCall(data, size, {"", "", "DFdir", "tileset", "colors"});
  if (!call) return 0;
  std::vector<minihost::ScriptEnvironment::Argument> arguments;
  for (const auto& argument : call->arguments) {
    // A script's text ends at its first NUL; the host copies it.
    const char* name = argument.name.empty() ? nullptr : argument.name.c_str();
    AVSValue value;
    switch (argument.kind) {
      case ValueKind::kText:
        value = argument.text.c_str();
        break;
      case ValueKind::kClip:
        value = f.clips[static_cast<size_t>(argument.number) % f.clips.size()];
        break;
      case ValueKind::kInt:
        value = static_cast<int>(argument.number);
        break;
      case ValueKind::kFloat:
        value = static_cast<float>(argument.real);
        break;
      case ValueKind::kBool:
        value = argument.number != 0;
        break;
    }
    arguments.emplace_back(name, value);
  }
  try {
    const AVSValue result = f.env->Call("Glyphreel", arguments);
    FUZZ_CHECK(result.IsClip() && result.AsClip(), "the call gave no clip");
    CheckClip(f.env.get(), result.AsClip());
  } catch (const AvisynthError& error) {
    FUZZ_CHECK(IsPluginMessage(error.msg) || StartsWith(error.msg, "Script error: "), error.msg);
  }
  return 0;
}
