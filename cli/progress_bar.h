#pragma once
// One line on standard error, redrawn a few times a second: frames done of total, frames per
// second, time left. Draws nothing when disabled (-q, or standard error is not a terminal).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace glyphreel::cli {

class ProgressBar {
 public:
  ProgressBar(std::string label, int64_t total, bool enabled, std::FILE* out = stderr);
  ~ProgressBar();  // ends the line if one was drawn

  void Update(int64_t done);
  // Draws the final state and ends the line.
  void Finish();

  // The text of one redraw, for the tests.
  static std::string Line(const std::string& label, int64_t done, int64_t total, double seconds);

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(int64_t done);

  const std::string label_;
  const int64_t total_;
  const bool enabled_;
  std::FILE* const out_;
  const Clock::time_point start_;
  Clock::time_point last_draw_;
  size_t last_length_ = 0;
  bool drawn_ = false;
  bool finished_ = false;
};

}  // namespace glyphreel::cli
