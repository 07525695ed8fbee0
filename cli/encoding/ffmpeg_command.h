#pragma once
// The ffmpeg command lines for our raw frames: the input options that describe them, and the
// encoder settings of each container. Argument vectors only; nothing here runs anything.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encoding/video_settings.h"
#include "output/output_target.h"
#include "plan/render_plan.h"

namespace glyphreel::cli {

// -f rawvideo -pix_fmt bgra -video_size WxH -framerate NUM/DEN -i -
std::vector<std::string> RawInputArguments(const RawVideoFormat& format);
std::string JoinArguments(const std::vector<std::string>& arguments);

// The last of the `pictures` pictures, which starts at tick `last_start` (> 0), lasts to tick
// `end`, where ffmpeg would give it one tick.
struct RepeatedTicks {
  int64_t pictures = 2;
  int64_t last_start = 1;
  int64_t end = 2;
};

// A setpts expression (escaped for a filter graph) giving picture N, sent once each, the start
// tick `starts[N]` (increasing). Stretches where the pictures follow one a tick become one term
// N+C, and the terms are looked up by halves, so a long movie makes a short expression.
std::string StartTicksExpression(const std::vector<int64_t>& starts);
// How many terms StartTicksExpression makes of `count` starts from `first`.
size_t StartTickTerms(const std::vector<int64_t>& starts, size_t first, size_t count);

// How the frames on the pipe are timed. By default each is one tick; with `starts` (a
// StartTicksExpression) each is a picture sent once, and `last` (when set) gives the last one
// its length.
struct EncodeTiming {
  std::string starts;
  std::optional<RepeatedTicks> last;
  int threads = 0;    // the encoder's threads; 0: ffmpeg's own choice
  bool part = false;  // one segment of a video joined later: no index moved to the front
};

// `ffmpeg` reads the frames on its standard input and writes `output`.
std::vector<std::string> EncodeCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                       const RawVideoFormat& format, const std::string& output,
                                       const EncodeTiming& timing = {});

// The segments listed in `list` (ConcatList) joined into `output` without encoding again.
std::vector<std::string> JoinCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                     const std::string& list, const std::string& output,
                                     const std::optional<RepeatedTicks>& last);
// ffmpeg's concat list: file i of `files` (absolute paths) lasts from tick `bounds[i]` to tick
// `bounds[i + 1]`, to the microsecond, so each starts exactly where the one before ends.
std::string ConcatList(const std::vector<std::string>& files, const std::vector<int64_t>& bounds,
                       const RawVideoFormat& format);

// A GIF takes two runs: the first finds the colours of all frames and writes them as a palette
// image, the second maps every frame onto exactly those colours without dithering, so the
// game's colours stay exact.
std::vector<std::string> GifPaletteCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                           const RawVideoFormat& format,
                                           const std::string& palette);

// How the second run times its pictures, each sent once and each unlike the one before it:
// picture N starts at the tick `starts` gives (a StartTicksExpression), and the last of the
// `pictures`, which starts at `last_start`, lasts to tick `end`.
struct GifTiming {
  std::string starts;
  int64_t pictures = 1;
  int64_t last_start = 0;
  int64_t end = 1;
};

// The second run's filter graph; without `timing` each frame on the pipe is one tick.
std::string GifEncodeFilter(const VideoSettings& settings, const RawVideoFormat& format,
                            const std::optional<GifTiming>& timing);
// `script` empty: the filter graph goes on the command line; otherwise it is the file that
// holds GifEncodeFilter's graph, for one too long for a command line.
std::vector<std::string> GifEncodeCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                          const RawVideoFormat& format, const std::string& palette,
                                          const std::string& output,
                                          const std::optional<GifTiming>& timing,
                                          const std::string& script = "");

}  // namespace glyphreel::cli
