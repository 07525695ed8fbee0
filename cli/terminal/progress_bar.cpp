/*
 * Keeps a render's progress on a single terminal line, overwritten in place with a carriage
 * return. Update, held back between redraws, and Finish both go through Draw, where Measure turns
 * frame counts and elapsed time into a State and Format turns that into text fitted to the
 * terminal. StartPass moves on within one render; Place and BeginPart set up the next render of a
 * batch, while start_ keeps the time of the whole. drawn_ and finished_ tell whether a line is
 * open on the screen, and last_length_ how much of it has to be blanked.
 */
#include "terminal/progress_bar.h"

#include <algorithm>
#include <cinttypes>

#include "platform.h"

namespace glyphreel::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr int kBarWidth = 24;
constexpr int kNarrowestBar = 8;

std::string ClockText(double seconds) {
  if (seconds < 0) seconds = 0;
  // Rounded before the form is chosen, so 3599.6 s becomes 3600 and prints as 1:00:00, not 60:00.
  const int64_t whole = static_cast<int64_t>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%" PRId64 ":%02d:%02d", whole / 3600,
                  static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(whole / 60),
                  static_cast<int>(whole % 60));
  }
  return text;
}

std::string Bar(double fraction, int width) {
  // Rounds down, so the last cell fills only at the full fraction: 0.99 of 24 cells is 23.76,
  // drawn as 23.
  const int filled = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * width);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(static_cast<size_t>(width), '.');
  return "[" + bar + "]";
}

}  // namespace

ProgressBar::ProgressBar(std::string label, int64_t frames, bool enabled, std::FILE* out,
                         int passes)
    : label_(std::move(label)),
      frames_(frames),
      passes_(std::max(1, passes)),
      enabled_(enabled),
      out_(out),
      start_(Clock::now()),
      part_start_(start_),
      last_draw_(start_) {}

ProgressBar::~ProgressBar() {
  // Reached with an open line when a render ends early, by an exception for instance; the newline
  // keeps later output off the progress line.
  if (drawn_ && !finished_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
}

std::string ProgressBar::Format(const State& state, int columns) {
  const std::string count = std::to_string(state.done) + "/" + std::to_string(state.total);
  char rate[32];
  std::snprintf(rate, sizeof rate, "  %.1f fps", state.rate);
  const std::string left =
      "  " + (state.seconds_left < 0 ? std::string("--:--") : ClockText(state.seconds_left)) +
      " left";
  // The forms from the fullest to the barest; the first that fits is drawn.
  const std::string with_rate = " " + count + " frames" + rate + left;
  const std::string without_rate = " " + count + " frames" + left;
  const std::string bare = " " + count + left;
  const std::string full = state.label + " " + Bar(state.fraction, kBarWidth) + with_rate;
  // A line one short of the width, so that the cursor never wraps to the next line.
  const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
  // A width of 0 or 1 leaves no room and means no limit.
  if (room == 0 || full.size() <= room) return full;
  for (const std::string* tail : {&with_rate, &without_rate, &bare}) {
    const size_t fixed = state.label.size() + 3 + tail->size();  // " [" and "]"
    // With 59 columns of room, "video" and the tail " 50/100 frames  25.0 fps  0:02 left" take 5 +
    // 3 + 35 = 43, so the bar gets 16 cells. With 49 only 6 would be left, under the minimum, and
    // the form without the rate is tried.
    if (fixed + kNarrowestBar <= room) {
      const int width = static_cast<int>(std::min<size_t>(kBarWidth, room - fixed));
      return state.label + " " + Bar(state.fraction, width) + *tail;
    }
  }
  std::string line = state.label + bare;
  if (line.size() > room) line.resize(room);
  return line;
}

ProgressBar::State ProgressBar::Measure(const std::string& label, int64_t frames, int passes,
                                        int pass, int64_t done, double seconds) {
  // Frame 50 of 100 in the second of two passes is 150 of 200, a fraction of 0.75; after 10 s that
  // is 15 frames a second and 50 / 15, about 3.3 s, left.
  const int64_t all = frames * passes;
  const int64_t all_done = frames * pass + done;
  State state;
  state.label = label;
  state.done = done;
  state.total = frames;
  // A render of no frames counts as complete, which also avoids dividing by zero.
  state.fraction = all > 0 ? static_cast<double>(all_done) / all : 1.0;
  state.rate = seconds > 0 ? all_done / seconds : 0;
  if (state.rate > 0) state.seconds_left = (all - all_done) / state.rate;
  return state;
}

std::string ProgressBar::Line(const std::string& label, int64_t done, int64_t total,
                              double seconds) {
  return Format(Measure(label, total, 1, 0, done, seconds), 0);
}

void ProgressBar::StartPass(std::string label) {
  // The first call only names the pass already counted as pass 0; later ones advance. A third pass
  // where two were planned raises passes_ to 3, so the fraction stays within the whole.
  if (passes_started_ > 0) {
    ++pass_;
    passes_ = std::max(passes_, pass_ + 1);
  }
  ++passes_started_;
  label_ = std::move(label);
  last_draw_ = Clock::time_point();  // a new pass shows at once
}

void ProgressBar::Clear() {
  if (!enabled_ || finished_) return;
  if (drawn_) {
    std::fprintf(out_, "\r%s\r", std::string(last_length_, ' ').c_str());
    std::fflush(out_);
  }
  // Marks the line as closed, so that a later Finish draws nothing and the destructor adds no
  // newline.
  finished_ = true;
}

void ProgressBar::Note(const std::string& text) {
  if (!enabled_) return;
  if (drawn_ && !finished_) {
    // Over the progress line, which the next update draws again below.
    std::fprintf(out_, "\r%s\r", std::string(last_length_, ' ').c_str());
    // The row is empty now, so the next draw has nothing to pad over.
    last_length_ = 0;
  }
  std::fprintf(out_, "%s\n", text.c_str());
  std::fflush(out_);
}

void ProgressBar::Place(std::string prefix, double before, double share) {
  prefix_ = std::move(prefix);
  before_ = std::clamp(before, 0.0, 1.0);
  // Bounded by what `before` leaves: 0.75 with a share of 0.5 gives 0.25, and the bar cannot run
  // past its end.
  share_ = std::clamp(share, 0.0, 1.0 - before_);
}

void ProgressBar::BeginPart(int64_t frames, int passes) {
  frames_ = frames;
  passes_ = std::max(1, passes);
  pass_ = 0;
  // Back to 0 so that the part's first StartPass names pass 0 and does not skip to pass 1.
  passes_started_ = 0;
  part_start_ = Clock::now();
  last_draw_ = Clock::time_point();
}

void ProgressBar::Draw(int64_t done) {
  const Clock::time_point now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - part_start_).count();
  State state = Measure(prefix_ + label_, frames_, passes_, pass_, done, seconds);
  // True only for a part of a batch; a lone render keeps the defaults 0 and 1 and the time left
  // from Measure.
  if (before_ > 0 || share_ < 1) {
    // One countdown over the batch, at the pace the batch has kept so far.
    state.fraction = before_ + share_ * state.fraction;
    const double all = std::chrono::duration<double>(now - start_).count();
    // After 30 s at a quarter of the batch, 30 * 0.75 / 0.25 = 90 s are left. At 0 there is no
    // pace yet, and Format shows dashes.
    state.seconds_left = state.fraction > 0 ? all * (1 - state.fraction) / state.fraction : -1;
  }
  const int columns = platform::TerminalColumns(out_);
  std::string line = Format(state, columns);
  const size_t length = line.size();
  // Blank out what is left of a longer previous line, never past the width.
  size_t blank_to = last_length_;
  if (columns > 1) blank_to = std::min(blank_to, static_cast<size_t>(columns - 1));
  if (line.size() < blank_to) line.append(blank_to - line.size(), ' ');
  // The length before padding; storing the padded one would keep the line at its longest for good.
  last_length_ = length;
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void ProgressBar::Update(int64_t done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // Until something is drawn the interval does not count, so even a very short render shows a
  // line.
  if (drawn_ && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  Draw(done);
}

void ProgressBar::Finish() {
  if (!enabled_ || finished_) return;
  // Jumps to the last pass, so the closing line is full even if fewer passes were started than
  // planned.
  pass_ = passes_ - 1;
  Draw(frames_);
  std::fputc('\n', out_);
  std::fflush(out_);
  finished_ = true;
}

ProgressPass::ProgressPass(ProgressBar* bar, const char* label) : bar_(bar) {
  if (bar_) bar_->StartPass(label);
}

}  // namespace glyphreel::cli
