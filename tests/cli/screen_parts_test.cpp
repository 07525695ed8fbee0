// The terminal player's parts on their own: which colours a terminal gets, the nearest of the
// 256, and what the keys do to the playing movie.
#include <gtest/gtest.h>

#include "screen/screen_commands.h"
#include "screen/terminal_colours.h"
#include "screen/terminal_player.h"

namespace glyphreel::cli {
namespace {

// Feeds tables of inputs to the player's functions and compares what comes back, with no terminal
// attached. Colour cases go from the terminal's environment strings to a depth, then from a 24-bit
// colour to a palette index and an escape sequence. Key cases apply a string of key bytes to a
// fresh play state. Times are in hundredths of a second throughout.
TEST(TerminalColours, TheTerminalSaysHowManyItHas) {
  // COLORTERM outranks TERM: "24bit" gives true colour even beside a 256-colour TERM, while an
  // empty one counts as unset.
  const struct {
    const char* colorterm;
    const char* term;
    ColourDepth depth;
  } kCases[] = {
      {"truecolor", "xterm-256color", ColourDepth::kTrueColour},
      {"24bit", "screen-256color", ColourDepth::kTrueColour},
      {nullptr, "xterm-256color", ColourDepth::k256},
      {"", "tmux-256color", ColourDepth::k256},
      {nullptr, "xterm-direct", ColourDepth::kTrueColour},
      {nullptr, nullptr, ColourDepth::kTrueColour},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ColourDepthOf(c.colorterm, c.term), c.depth) << (c.term ? c.term : "(no TERM)");
  }
}

TEST(TerminalColours, TheNearestOfThe256) {
  // The colour cube starts at 16 with levels 0, 95, 135, 175, 215 and 255, so 0x5F87AF is 16 +
  // 36*1 + 6*2 + 3 = 67. Greys start at 232 with 8 and step by 10: 0xC0 (192) is nearest to 188,
  // entry 250.
  const struct {
    uint32_t rgb;
    int colour;
  } kCases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196}, {0x00FF00, 46},  {0x0000AA, 19},
      {0x808080, 244}, {0x080808, 232}, {0xEEEEEE, 255}, {0xC0C0C0, 250}, {0x5F87AF, 67},
  };
  for (const auto& c : kCases) EXPECT_EQ(Nearest256(c.rgb), c.colour) << std::hex << c.rgb;
  std::string escape;
  AppendColours({0x5F87AF, 0x000000}, ColourDepth::k256, escape);
  EXPECT_EQ(escape, "\x1b[38;5;67;48;5;16m");
  escape.clear();
  AppendColours({0x5F87AF, 0x010203}, ColourDepth::kTrueColour, escape);
  EXPECT_EQ(escape, "\x1b[38;2;95;135;175;48;2;1;2;3m");
}

// Seeks stop at both ends: right from 100 would reach 600 and stays at 396, so a left after it
// gives 0. Frame steps land on a frame's start and pause. ESC alone quits, but as the start of an
// arrow or Home sequence it does not.
TEST(TerminalPlayer, KeysPauseSeekAndChangeTheSpeed) {
  // A movie of 100 frames of 4 hundredths: 400 hundredths long, its last frame at 396.
  const struct {
    const char* keys;
    double position;
    PlayState expected;
  } kCases[] = {
      {" ", 100, {100, 1, true, false}},
      {"pp", 100, {100, 1, false, false}},
      {"\x1b[C", 100, {396, 1, false, false}},  // 5 s on: no further than the last frame
      {"\x1b[D", 100, {0, 1, false, false}},
      {"\x1b[C\x1b[D", 0, {0, 1, false, false}},
      {"++++++", 0, {0, 16, false, false}},
      {"------", 0, {0, 1.0 / 16, false, false}},
      {"++1", 0, {0, 1, false, false}},
      {".", 101, {104, 1, true, false}},  // from inside frame 25 to frame 26
      {",,", 101, {92, 1, true, false}},
      {"0", 250, {0, 1, false, false}},
      {"\x1b[H", 250, {0, 1, false, false}},
      {"q", 10, {10, 1, false, true}},
      {"\x1b", 10, {10, 1, false, true}},
      {"x", 10, {10, 1, false, false}},
  };
  for (const auto& c : kCases) {
    // Only the position is set, so the cases also rely on the defaults: speed 1, neither paused
    // nor quitting.
    PlayState state;
    state.position = c.position;
    ApplyKeys(c.keys, 400, 4, state);
    EXPECT_DOUBLE_EQ(state.position, c.expected.position) << c.keys;
    EXPECT_DOUBLE_EQ(state.speed, c.expected.speed) << c.keys;
    EXPECT_EQ(state.paused, c.expected.paused) << c.keys;
    EXPECT_EQ(state.quit, c.expected.quit) << c.keys;
  }
}

TEST(TextCommands, ClockTimesAndHits) {
  EXPECT_EQ(ClockTime(0), "0:00.00");
  EXPECT_EQ(ClockTime(8345), "1:23.45");
  EXPECT_EQ(ClockTime(372345), "1:02:03.45");
  // The third field is the time, 16690 hundredths, hence 2:46.90 in the line and 166.90 seconds in
  // the JSON. Only the JSON escapes the quotes and the backslash.
  const TextHit hit{8345, 8400, 8345 * 2, 2, 10, "say \"hi\" \\ ☺"};
  EXPECT_EQ(HitLine(hit), "2:46.90  frames 8345-8400  row 2 col 10: say \"hi\" \\ ☺");
  EXPECT_EQ(HitJson(hit),
            R"({"frame": 8345, "last_frame": 8400, "time": 166.90, "row": 2, "column": 10, )"
            R"("line": "say \"hi\" \\ ☺"})");
}

}  // namespace
}  // namespace glyphreel::cli
