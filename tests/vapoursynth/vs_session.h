#pragma once
// The plug-in's VapourSynth face in the stand-in core, beside its AviSynth face in our own host,
// both loaded from the one built module and run in the same fixture tree, so a test can make the
// same call through both and compare what comes out.
#include <string>
#include <vector>

#include "host/avisynth.h"
#include "host_with_plugin.h"
#include "support/vscore/core.h"

namespace glyphreel::vstest {

using plugintest::Picture;

class VsSession : public plugintest::TreeSession {
 protected:
  void SetUp() override;

  // core.glyphreel.Source(...) for the tokens of a table call (TreeSession::ArgumentFrom): the
  // positional order is source, dfdir, tileset (a path, or a clip for tileset_clip), colors.
  vscore::CallResult Source(const std::vector<std::string>& tokens);
  vscore::CallResult Source(vscore::Arguments arguments);
  // The call's error, or "(no error)"; the clip it made, if any, is dropped at once.
  std::string VsErrorOf(const std::vector<std::string>& tokens);
  // A table's expected text with the placeholders filled in as this face words them: the shared
  // image reader's message, the decoder's refusal.
  static std::string VsExpand(std::string text);

  // The VapourSynth forms of the table's clips: an RGB24 clip whose _Alpha carries the alpha of
  // an RGB32 one (none for "@rgb24"), a YUV clip for "@yuy2", a clip of no size for "@empty".
  vscore::Node VsClipNamed(const std::string& name);
  vscore::Node Rgb24Clip(const Picture& picture, bool with_alpha);

  // Every frame of `vs` equal to the same frame of `avs`, the clip properties as the AviSynth
  // clip's (the frame rate reduced), and each frame's properties; frames asked for by `threads`
  // threads in a shuffled order, at most `most_frames` of them (of every frame when negative).
  void ExpectSameClip(const PClip& avs, const vscore::Node& vs, int threads = 1,
                      int most_frames = -1);

  vscore::Core core_;
};

}  // namespace glyphreel::vstest
