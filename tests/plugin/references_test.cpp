// The script's own tileset clip through many calls: the host releases every clip argument once
// more than it took, the plug-in makes up for it, and the clip lives exactly as long as the
// script holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_with_plugin.h"

namespace glyphreel::plugintest {
namespace {

// Wraps a clip and counts the wrappers alive.
class CountedClip final : public IClip {
 public:
  CountedClip(const PClip& inner, int* alive) : inner_(inner), alive_(alive) { ++*alive_; }
  ~CountedClip() override { --*alive_; }
  PVideoFrame GLYPHREEL_STDCALL GetFrame(int n, IScriptEnvironment* env) override {
    return inner_->GetFrame(n, env);
  }
  bool GLYPHREEL_STDCALL GetParity(int n) override { return inner_->GetParity(n); }
  void GLYPHREEL_STDCALL GetAudio(void* buf, int64_t start, int64_t count,
                                  IScriptEnvironment* env) override {
    inner_->GetAudio(buf, start, count, env);
  }
  void GLYPHREEL_STDCALL SetCacheHints(int hints, int range) override {
    inner_->SetCacheHints(hints, range);
  }
  const VideoInfo& GLYPHREEL_STDCALL GetVideoInfo() override { return inner_->GetVideoInfo(); }

 private:
  PClip inner_;
  int* alive_;
};

using References = TreeSession;

struct ReferenceCase {
  const char* what;
  const char* clip;    // as TreeSession::ClipNamed knows it
  const char* colors;  // the palette path given
  bool makes_a_clip;
};

TEST_F(References, AClipArgumentKeepsItsCountOverRepeatedCalls) {
  const ReferenceCase cases[] = {
      {"keyed", "@rgb32", "colors.txt", true},
      {"used as it is", "@rgb32-alpha", "colors.txt", true},
      {"converted", "@rgb24", "colors.txt", true},
      {"refused as YUV", "@yuy2", "colors.txt", false},
      {"refused as too small", "@rgb32:15x16", "colors.txt", false},
      {"refused by the palette", "@rgb32", "absent.txt", false},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    int alive = 0;
    PClip tileset = new CountedClip(ClipNamed(c.clip), &alive);
    for (int call = 0; call < 5; ++call) {
      const Arguments args = {"m.cmv", "game", AVSValue(tileset), c.colors};
      if (c.makes_a_clip) {
        AVSValue result = Glyphreel(args);
        EXPECT_TRUE(result.IsClip());
        // The movie clip keeps the tileset's frame, never the tileset itself.
        EXPECT_EQ(tileset->RefCount(), 2) << "call " << call;  // ours and the argument list's
      } else {
        EXPECT_NE(ErrorOf(args), "(no error)");
      }
    }
    EXPECT_EQ(tileset->RefCount(), 1);
    tileset = PClip();
    EXPECT_EQ(alive, 0) << "the script's clip outlived its last reference";
  }
}

}  // namespace
}  // namespace glyphreel::plugintest
