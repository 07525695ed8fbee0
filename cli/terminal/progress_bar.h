#pragma once
// One line on standard error for the whole render, redrawn a few times a second: the pass
// being run, a bar and the time left over every pass (a GIF takes two over the same frames),
// frames done of the pass's total and frames a second. The line is made to fit the terminal's
// width. Draws nothing when disabled (-q, or standard error is not a terminal).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace glyphreel::cli {

class ProgressBar {
 public:
  // `frames` per pass; the first pass is named `label`.
  ProgressBar(std::string label, int64_t frames, bool enabled, std::FILE* out = stderr,
              int passes = 1);
  ~ProgressBar();  // ends the line if one was drawn

  // The next pass over the frames begins; one past those planned (an encode done again) makes
  // the render a pass longer.
  void StartPass(std::string label);
  // `done` frames of the current pass are done.
  void Update(int64_t done);
  // Draws the final state and ends the line.
  void Finish();
  // A line of news above the progress line, where there is one (nothing is shown otherwise).
  void Note(const std::string& text);
  bool enabled() const { return enabled_; }
  // Takes the line away (what follows is printed in its place).
  void Clear();

  // A batch goes on over one line through several renders. Place: the next render fills the
  // bar from fraction `before` of the whole to `before + share`, its passes' labels after
  // `prefix`, and the time left counts down over the whole. BeginPart: that render begins, of
  // `passes` over `frames` frames.
  void Place(std::string prefix, double before, double share);
  void BeginPart(int64_t frames, int passes);

  // What one redraw shows.
  struct State {
    std::string label;
    int64_t done = 0;          // of this pass
    int64_t total = 0;         // of this pass
    double fraction = 0;       // of the whole render
    double rate = 0;           // frames a second, every pass counted
    double seconds_left = -1;  // below 0: not known yet
  };
  // The line for `state`, shortened to fit `columns` (0: no limit): the bar narrows, then the
  // rate and the word "frames" go, and last the text is cut.
  static std::string Format(const State& state, int columns);
  // Where a render of `passes` over `frames` frames stands, `seconds` after its start, with
  // `done` frames of pass `pass` (counted from 0) done: one countdown over every pass.
  static State Measure(const std::string& label, int64_t frames, int passes, int pass, int64_t done,
                       double seconds);
  // The line of a render of one pass, with no width limit.
  static std::string Line(const std::string& label, int64_t done, int64_t total, double seconds);

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(int64_t done);

  std::string label_;
  std::string prefix_;
  double before_ = 0;
  double share_ = 1;
  int64_t frames_;
  int passes_;
  int pass_ = 0;
  int passes_started_ = 0;
  const bool enabled_;
  std::FILE* const out_;
  const Clock::time_point start_;
  Clock::time_point part_start_;
  Clock::time_point last_draw_;
  size_t last_length_ = 0;
  bool drawn_ = false;
  bool finished_ = false;
};

// A writer's view of the render's progress line: one pass over the frames. Does nothing when
// there is no line (`bar` null).
class ProgressPass {
 public:
  ProgressPass(ProgressBar* bar, const char* label);
  void Update(int64_t done) {
    if (bar_) bar_->Update(done);
  }
  // Every frame of the pass is done; the line stays open for what comes after.
  void Finish() {}

 private:
  ProgressBar* bar_;
};

}  // namespace glyphreel::cli
