/*
 * Plays by turning elapsed steady-clock time into a movie position, drawing the frame at that
 * position and then waiting for keys until the next frame is due. PlayInTerminal owns the loop and
 * the one PlayState; ApplyKeys changes that state without touching the terminal, and DrawScreen
 * builds a whole screen as one string. The loop keeps the last string written and writes again
 * only when the new one differs.
 */
#include "screen/terminal_player.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/platform.h"
#include "screen/raw_terminal.h"
#include "screen/screen_commands.h"
#include "text/code_page_437.h"
#include "text/screen_text.h"
#include "tool_failure.h"

namespace glyphreel::cli {
namespace {

constexpr double kSeekStep = 500;       // hundredths: 5 seconds
constexpr double kLongSeekStep = 6000;  // a minute
constexpr double kFastest = 16;
constexpr double kSlowest = 1.0 / 16;
// Keys are looked at this often even while nothing else changes.
constexpr int kLongestWaitMs = 50;

// Speeds are powers of two, as they start at 1 and are doubled or halved. Below 1 the divisor is
// shown, rounded by the added half: 0.25 gives 4.5, cut to "x1/4".
std::string SpeedText(double speed) {
  if (speed >= 1) return "x" + std::to_string(static_cast<int>(speed));
  return "x1/" + std::to_string(static_cast<int>(1 / speed + 0.5));
}

}  // namespace

void ApplyKeys(const std::string& keys, double length, double frame_time, PlayState& state) {
  // Seeking stops at the start of the last frame, never at `length`, where playing ends: with 100
  // frames of 5 hundredths the furthest position is 495 of 500.
  const double last_frame_start = std::max(0.0, length - frame_time);
  const auto seek = [&](double to) { state.position = std::clamp(to, 0.0, last_frame_start); };
  for (size_t i = 0; i < keys.size(); ++i) {
    const char key = keys[i];
    // When the frame showing now begins: each key of a burst moves on from where the one before
    // left it.
    const double shown = static_cast<int64_t>(state.position / frame_time) * frame_time;
    if (key == '\x1b' && i + 2 < keys.size() && keys[i + 1] == '[') {
      const char arrow = keys[i + 2];
      // Together with the loop's own step this passes over all three bytes, so the '[' and the
      // letter are not taken for keys. A sequence with another letter is swallowed without effect.
      i += 2;
      if (arrow == 'C') seek(state.position + kSeekStep);
      if (arrow == 'D') seek(state.position - kSeekStep);
      if (arrow == 'A') seek(state.position + kLongSeekStep);
      if (arrow == 'B') seek(state.position - kLongSeekStep);
      if (arrow == 'H') seek(0);
      continue;
    }
    switch (key) {
      case 'q':
      case 'Q':
      case '\x1b':  // Escape alone
        state.quit = true;
        break;
      case ' ':
      case 'p':
        state.paused = !state.paused;
        break;
      case '+':
      case '=':
        state.speed = std::min(kFastest, state.speed * 2);
        break;
      case '-':
        state.speed = std::max(kSlowest, state.speed / 2);
        break;
      case '1':
        state.speed = 1;
        break;
      case '0':
        seek(0);
        break;
      case '.':  // a frame on, paused
        state.paused = true;
        // Stepping goes from the frame's start, not from the position within it: at 12 with frames
        // of 5, `shown` is 10, so this key goes to 15 and the comma to 5.
        seek(shown + frame_time);
        break;
      case ',':
        state.paused = true;
        seek(shown - frame_time);
        break;
      default:
        break;
    }
  }
}

std::string DrawScreen(const StoredFrame& frame, const MovieStore& store,
                       const std::vector<uint32_t>& palette, ColourDepth depth, int columns,
                       int rows, const std::string& status) {
  // The movie takes what is left above the status line; what does not fit is cut off.
  const int shown_rows = std::min(store.rows(), std::max(rows - 1, 0));
  const int shown_columns = std::min(store.columns(), columns);
  const size_t stride = static_cast<size_t>(store.rows());
  std::string out = "\x1b[H";
  for (int y = 0; y < shown_rows; ++y) {
    out += "\x1b[" + std::to_string(y + 1) + ";1H";
    // Each row ends with a colour reset, so the first cell of the next has to set its colours
    // again even when its attribute is the same.
    int last_attribute = -1;
    for (int x = 0; x < shown_columns; ++x) {
      // Cells are stored column by column: with 25 rows, the cell at x 2, y 3 is number 53.
      const size_t cell = static_cast<size_t>(x) * stride + static_cast<size_t>(y);
      if (frame.attributes[cell] != last_attribute) {
        last_attribute = frame.attributes[cell];
        AppendColours(ColoursOf(frame.attributes[cell], palette), depth, out);
      }
      AppendCp437AsUtf8(frame.glyphs[cell], out);
    }
    // The reset comes before the erase, since many terminals fill erased cells with the current
    // background and would smear the last cell's colour to the right edge.
    out += kResetColours;
    out += "\x1b[K";
  }
  // Clears what is below the movie before the status line is written, which would otherwise be
  // wiped with it. A movie of 25 rows on a terminal of 24 shows 23, leaving the last row for the
  // status.
  out += "\x1b[" + std::to_string(shown_rows + 1) + ";1H\x1b[J";
  if (rows > shown_rows) {
    out += "\x1b[" + std::to_string(rows) + ";1H\x1b[7m";
    // Cut to the width so that it cannot wrap on the last row and scroll the screen. A negative
    // width is raised to 0 first, as it would become a huge size_t.
    out += status.substr(0, static_cast<size_t>(std::max(columns, 0)));
    out += kResetColours;
  }
  return out;
}

void PlayInTerminal(const MovieStore& store, const std::vector<uint32_t>& palette,
                    int32_t first_frame) {
  const int32_t frame_count = store.frame_count();
  // Leaves before the terminal is opened, so a movie with no frames changes nothing on it.
  if (frame_count <= 0) return;
  const ColourDepth depth = ColourDepthOf(std::getenv("COLORTERM"), std::getenv("TERM"));
  const double frame_time = static_cast<double>(FrameCentiseconds(store, 1));
  const double length = frame_time * frame_count;
  const std::string total = ClockTime(FrameCentiseconds(store, frame_count));

  const std::unique_ptr<RawTerminal> terminal = RawTerminal::Open();
  PlayState state;
  state.position = frame_time * first_frame;
  std::string shown;
  int shown_columns = 0, shown_rows = 0;
  auto last = std::chrono::steady_clock::now();
  for (;;) {
    if (platform::StopSignal() != 0) throw Interrupted();
    const auto now = std::chrono::steady_clock::now();
    if (!state.paused) {
      // Seconds become hundredths of movie time: 0.02 s at x2 moves the position on by 4.
      state.position += std::chrono::duration<double>(now - last).count() * 100 * state.speed;
    }
    // Set while paused too; otherwise the whole pause would be added to the position on resuming.
    last = now;
    // Tested before the frame number is worked out, so that number stays below `frame_count`.
    if (state.position >= length) break;
    const auto frame = static_cast<int32_t>(state.position / frame_time);
    const std::string status = " " + ClockTime(FrameCentiseconds(store, frame)) + " / " + total +
                               "  frame " + std::to_string(frame) + "/" +
                               std::to_string(frame_count - 1) + "  " + SpeedText(state.speed) +
                               (state.paused ? "  paused" : "") +
                               "   space pause  <- -> seek  + - speed  q quit ";
    const int columns = terminal->Columns(), rows = terminal->Rows();
    // A resized terminal may have moved or dropped what it showed: all of it is drawn afresh.
    if (columns != shown_columns || rows != shown_rows) {
      // DrawScreen never returns this string, so the comparison below fails and the full screen is
      // written after the clearing.
      shown = "\x1b[2J";
      terminal->Write(shown);
      shown_columns = columns;
      shown_rows = rows;
    }
    const std::string screen =
        DrawScreen(store.Frame(frame), store, palette, depth, columns, rows, status);
    if (screen != shown) {
      terminal->Write(screen);
      shown = screen;
    }
    // Until the next frame is due, or a key.
    const double until_next = ((frame + 1) * frame_time - state.position) / state.speed * 10;
    // The hundredths left, divided by the speed and times 10, are milliseconds: 3 left at x2 are
    // 15 ms. The extra 1 makes up for the cut fraction, so the wait ends past the frame's start
    // and not just short of it.
    const int wait = state.paused ? kLongestWaitMs
                                  : std::clamp(static_cast<int>(until_next) + 1, 1, kLongestWaitMs);
    ApplyKeys(terminal->ReadKeys(wait), length, frame_time, state);
    if (state.quit) break;
  }
}

}  // namespace glyphreel::cli
