#pragma once
// What -o names: a numbered PNG sequence, raw frames on standard output, or a video file that
// ffmpeg encodes. Decided from the text alone, before anything is rendered.
#include <cstdint>
#include <string>

namespace glyphreel::cli {

enum class OutputKind { kPngSequence, kRawStdout, kVideo };
enum class VideoContainer { kMp4, kMkv, kWebm, kGif };

// A file-name pattern holding exactly one printf-style number conversion. The user's text is
// never handed to a printf-family function: the pattern is checked here and expanded by our own
// code.
class FramePattern {
 public:
  // Throws UsageError unless `pattern` holds exactly one "%d", "%Nd" or "%0Nd" and otherwise only
  // literal text and "%%".
  explicit FramePattern(const std::string& pattern);
  std::string FileName(int64_t number) const;  // number >= 0

 private:
  std::string before_;  // literal text, "%%" already turned into "%"
  std::string after_;
  bool zero_pad_ = false;
  int width_ = 0;
};

struct OutputTarget {
  OutputKind kind;
  VideoContainer container = VideoContainer::kMp4;  // kVideo only
  std::string path;                                 // as given
};

// Throws UsageError for anything that is none of the accepted forms.
OutputTarget ParseOutputTarget(const std::string& text);

}  // namespace glyphreel::cli
