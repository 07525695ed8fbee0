/*
 * Draws a progress line that overwrites itself through a leading carriage return. Update limits
 * how often Draw runs, Draw measures the time since construction and has Line format it, and
 * Finish draws the full state once and ends the line. The destructor ends a line left open, so
 * later output starts on a fresh one.
 */
#include "progress_bar.h"

#include <cinttypes>

namespace glyphreel::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr int kBarWidth = 24;

std::string ClockText(double seconds) {
  if (seconds < 0) seconds = 0;
  // Rounding comes before the split into units, so 59.6 seconds show as "1:00", not "0:60".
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

}  // namespace

ProgressBar::ProgressBar(std::string label, int64_t total, bool enabled, std::FILE* out)
    : label_(std::move(label)),
      total_(total),
      enabled_(enabled),
      out_(out),
      start_(Clock::now()),
      last_draw_(start_) {}

ProgressBar::~ProgressBar() {
  if (drawn_ && !finished_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
}

std::string ProgressBar::Line(const std::string& label, int64_t done, int64_t total,
                              double seconds) {
  // With 50 of 200 frames after 10 seconds, the bar has 6 of 24 marks, the rate is 5.0 and 30
  // seconds are left. A total of 0 counts as complete.
  const double fraction = total > 0 ? static_cast<double>(done) / total : 1.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string bar(filled, '#');
  bar.resize(kBarWidth, '.');
  const double rate = seconds > 0 ? done / seconds : 0;
  std::string left = "--:--";
  if (rate > 0) left = ClockText((total - done) / rate);
  char text[160];
  std::snprintf(text, sizeof text, "%s [%s] %" PRId64 "/%" PRId64 " frames  %.1f fps  %s left",
                label.c_str(), bar.c_str(), done, total, rate, left.c_str());
  return text;
}

void ProgressBar::Draw(int64_t done) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  std::string line = Line(label_, done, total_, seconds);
  const size_t length = line.size();
  // Blank out what is left of a longer previous line.
  if (line.size() < last_length_) line.append(last_length_ - line.size(), ' ');
  // Stores the length without the padding, since blanks need no erasing next time.
  last_length_ = length;
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void ProgressBar::Update(int64_t done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // The first update draws at once; later ones wait out the interval.
  if (drawn_ && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  Draw(done);
}

void ProgressBar::Finish() {
  if (!enabled_ || finished_) return;
  Draw(total_);
  std::fputc('\n', out_);
  std::fflush(out_);
  finished_ = true;
}

}  // namespace glyphreel::cli
