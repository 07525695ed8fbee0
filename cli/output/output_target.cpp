/*
 * Decides from the text of an output argument what kind of output it names, and expands numbered
 * file names. ParseOutputTarget tries "-", then the video endings, then ".png", and throws when
 * none fits. FramePattern splits its text once into the literal parts around the number, so
 * FileName only has to pad and join.
 */
#include "output/output_target.h"

#include <algorithm>
#include <cctype>

#include "errors/command_errors.h"

namespace glyphreel::cli {
namespace {

// Wider fields than this only make absurdly long names.
constexpr int kMaxFieldWidth = 32;

std::string LowerCase(std::string text) {
  // Goes through unsigned char because tolower is undefined for negative values, which bytes of
  // UTF-8 names can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size test must come first: for a shorter text the subtraction would wrap round.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

FramePattern::FramePattern(const std::string& pattern) {
  bool seen_number = false;
  // Literal text goes to before_ until the number is found, then to after_.
  std::string* literal = &before_;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      *literal += pattern[i];
      continue;
    }
    size_t j = i + 1;
    if (j < pattern.size() && pattern[j] == '%') {
      *literal += '%';
      i = j;
      continue;
    }
    bool zero = false;
    // Only the first 0 is the padding flag; later ones count as width digits, so "%005d" has width
    // 5.
    if (j < pattern.size() && pattern[j] == '0') {
      zero = true;
      ++j;
    }
    int width = 0;
    while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j]))) {
      // Stops at 33, one past the limit, so a long run of digits cannot overflow yet is still
      // refused below: "999" goes 9, 33, 33.
      width = std::min(width * 10 + (pattern[j] - '0'), kMaxFieldWidth + 1);
      ++j;
    }
    if (j >= pattern.size() || pattern[j] != 'd') {
      throw UsageError("the output pattern '" + pattern +
                       "' may hold only one %d-style number (%d, %5d, %05d) and %% for a "
                       "percent sign");
    }
    if (seen_number) {
      throw UsageError("the output pattern '" + pattern + "' holds more than one number");
    }
    if (width > kMaxFieldWidth) {
      throw UsageError("the number in the output pattern '" + pattern + "' is wider than " +
                       std::to_string(kMaxFieldWidth) + " digits");
    }
    seen_number = true;
    zero_pad_ = zero;
    width_ = width;
    literal = &after_;
    i = j;
  }
  if (!seen_number) {
    throw UsageError("the output pattern '" + pattern +
                     "' needs a frame number such as %05d, e.g. frames/%05d.png");
  }
}

std::string FramePattern::FileName(int64_t number) const {
  // Frame numbers are never negative; printf's padding rules for the rest.
  const std::string digits = std::to_string(number);
  // A number wider than the field is kept whole: with "%05d", 42 becomes "00042" and 123456 stays
  // as it is. The comparison also keeps the unsigned subtraction from wrapping.
  const size_t fill = digits.size() < static_cast<size_t>(width_) ? width_ - digits.size() : 0;
  return before_ + std::string(fill, zero_pad_ ? '0' : ' ') + digits + after_;
}

OutputTarget ParseOutputTarget(const std::string& text) {
  if (text == "-") return {OutputKind::kRawStdout, VideoContainer::kMp4, text};
  const std::string lower = LowerCase(text);
  static const struct {
    const char* suffix;
    VideoContainer container;
  } kVideos[] = {{".mp4", VideoContainer::kMp4},
                 {".mkv", VideoContainer::kMkv},
                 {".webm", VideoContainer::kWebm},
                 {".gif", VideoContainer::kGif}};
  for (const auto& video : kVideos) {
    if (EndsWith(lower, video.suffix)) return {OutputKind::kVideo, video.container, text};
  }
  if (EndsWith(lower, ".png")) {
    // Built only so that a bad pattern throws here; the target carries the text, not the parsed
    // pattern.
    FramePattern check(text);
    return {OutputKind::kPngSequence, VideoContainer::kMp4, text};
  }
  throw UsageError("don't know how to write '" + text +
                   "': give a PNG pattern (frames/%05d.png), - for raw frames on standard "
                   "output, or a file ending in .mp4, .mkv, .webm or .gif");
}

}  // namespace glyphreel::cli
