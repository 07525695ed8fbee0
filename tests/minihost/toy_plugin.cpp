// A toy 2.5 plug-in for the loader tests, built with hidden visibility like the real one. It
// registers functions that return its own clip, raise an error through ThrowError, invoke the
// host filters and catch the host's AvisynthError and NotFound by type, and report clip counts.
// Built in several kinds (TOY_KIND_...) to exercise the loader's refusals.
#include <cstring>

#include "host/avisynth.h"

#define TOY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int live_clips = 0;
int entry_runs = 0;

class ToyClip : public IClip {
 public:
  ToyClip() {
    std::memset(&vi_, 0, sizeof vi_);
    vi_.width = 5;
    vi_.height = 2;
    vi_.fps_numerator = 24;
    vi_.fps_denominator = 1;
    vi_.num_frames = 3;
    vi_.pixel_type = VideoInfo::CS_BGR32;
    ++live_clips;
  }
  ~ToyClip() override { --live_clips; }

  // Pixel (x, y) of frame n, y counted in memory order: B,G,R,A = n, y, x, 0x80.
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
    PVideoFrame frame = env->NewVideoFrame(vi_, 16);
    uint8_t* p = frame->GetWritePtr();
    for (int y = 0; y < vi_.height; ++y) {
      uint8_t* row = p + y * frame->GetPitch();
      for (int x = 0; x < vi_.width; ++x) {
        row[4 * x] = static_cast<uint8_t>(n);
        row[4 * x + 1] = static_cast<uint8_t>(y);
        row[4 * x + 2] = static_cast<uint8_t>(x);
        row[4 * x + 3] = 0x80;
      }
    }
    return frame;
  }
  bool GetParity(int) override { return false; }
  void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
  void SetCacheHints(int, int) override {}
  const VideoInfo& GetVideoInfo() override { return vi_; }

 private:
  VideoInfo vi_;
};

// What the real plug-in does against the host's extra release of clip arguments.
void Balance(const AVSValue& args) {
  for (int i = 0; i < args.ArraySize(); ++i) {
    IClip* clip = args[i].AsClip().get();
    if (clip != nullptr) clip->AddRef();
  }
}

AVSValue MakeClip(AVSValue, void*, IScriptEnvironment*) { return new ToyClip(); }

// The count of the clip argument as the callback sees it.
AVSValue CountBalanced(AVSValue args, void*, IScriptEnvironment*) {
  Balance(args);
  return static_cast<int>(args[0].AsClip().get()->RefCount());
}
AVSValue CountUnbalanced(AVSValue args, void*, IScriptEnvironment*) {
  return static_cast<int>(args[0].AsClip().get()->RefCount());
}

AVSValue Fail(AVSValue args, void*, IScriptEnvironment* env) {
  env->ThrowError("Toy: %s (%d%%)", args[0].AsString(), 100);
  return AVSValue();  // not reached; compilers cannot see that through the virtual call
}

// The tileset road: ImageSource with names, ConvertToRGB32 with one value, ColorKeyMask with an
// array, host errors caught by type and raised again with a prefix.
AVSValue Tileset(AVSValue args, void*, IScriptEnvironment* env) {
  try {
    AVSValue source_args[3] = {args[0].AsString(), 0, "RGB32"};
    const char* names[3] = {nullptr, "end", "pixel_type"};
    AVSValue clip = env->Invoke("ImageSource", AVSValue(source_args, 3), names);
    clip = env->Invoke("ConvertToRGB32", clip);
    AVSValue key_args[2] = {clip, 0xFF00FF};
    return env->Invoke("ColorKeyMask", AVSValue(key_args, 2));
  } catch (const AvisynthError& error) {
    env->ThrowError("Toy internal error:\n%s", error.msg);
  }
  return AVSValue();
}

AVSValue FindMissing(AVSValue, void*, IScriptEnvironment* env) {
  try {
    env->Invoke("NoSuchFunction", AVSValue(nullptr, 0));
  } catch (const IScriptEnvironment::NotFound&) {
    return "NotFound caught";
  }
  return "nothing caught";
}

AVSValue LiveClips(AVSValue, void*, IScriptEnvironment*) { return live_clips; }
AVSValue EntryRuns(AVSValue, void*, IScriptEnvironment*) { return entry_runs; }
AVSValue TookClip(AVSValue args, void*, IScriptEnvironment*) {
  Balance(args);
  return "clip";
}
AVSValue TookString(AVSValue, void*, IScriptEnvironment*) { return "string"; }

}  // namespace

// The kind without an entry exports the same code under another name.
#if defined(TOY_KIND_noentry)
#define TOY_ENTRY NotAnEntryPoint
#else
#define TOY_ENTRY AvisynthPluginInit2
#endif

TOY_EXPORT const char* TOY_ENTRY(IScriptEnvironment* env) {
  ++entry_runs;
  env->AddFunction("ToyClip", "", MakeClip, nullptr);
  env->AddFunction("ToyCountBalanced", "c", CountBalanced, nullptr);
  env->AddFunction("ToyCountUnbalanced", "c", CountUnbalanced, nullptr);
  env->AddFunction("ToyFail", "s", Fail, nullptr);
  env->AddFunction("ToyTileset", "s", Tileset, nullptr);
  env->AddFunction("ToyFindMissing", "", FindMissing, nullptr);
  env->AddFunction("ToyLiveClips", "", LiveClips, nullptr);
  env->AddFunction("ToyEntryRuns", "", EntryRuns, nullptr);
  env->AddFunction("Toy", "[x]c", TookClip, nullptr);
  env->AddFunction("Toy", "[x]s", TookString, nullptr);
#if defined(TOY_KIND_throwing)
  env->ThrowError("Toy: this kind refuses to load");
#endif
  return "Toy - a test plug-in";
}

#if defined(TOY_KIND_v26)
TOY_EXPORT const char* AvisynthPluginInit3(IScriptEnvironment*, const void*) { return "2.6"; }
#endif
