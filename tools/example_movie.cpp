// Writes the bundled example movie: five seconds of an 80 x 25 screen that shows every glyph,
// all 16 colours (the eight normal ones as backgrounds, bright foregrounds over them), box
// drawing, shading and a little motion.
//
//   example_movie OUT.cmv
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "movie_writer.h"

namespace {

using glyphreel::moviewriter::Frame;

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kFrames = 125;
constexpr int kDelay = 4;  // hundredths of a second: 25 frames a second

enum Colour { kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kGray };

class Screen {
 public:
  Screen() {
    frame_.glyphs.assign(kColumns * kRows, ' ');
    frame_.attributes.assign(kColumns * kRows, 0);
  }

  void Put(int x, int y, int glyph, int foreground, int background = kBlack, bool bright = false) {
    if (x < 0 || x >= kColumns || y < 0 || y >= kRows) return;
    const int cell = x * kRows + y;  // cells go down the columns
    frame_.glyphs[cell] = static_cast<uint8_t>(glyph);
    frame_.attributes[cell] =
        static_cast<uint8_t>((foreground & 7) | (background & 7) << 3 | (bright ? 0x40 : 0));
  }

  void Text(int x, int y, const std::string& text, int foreground, int background = kBlack,
            bool bright = false) {
    for (unsigned char c : text) Put(x++, y, c, foreground, background, bright);
  }

  // A double-line box, the walls of a fortress room.
  void Box(int left, int top, int width, int height, int foreground, bool bright) {
    const int right = left + width - 1, bottom = top + height - 1;
    for (int x = left + 1; x < right; ++x) {
      Put(x, top, 205, foreground, kBlack, bright);
      Put(x, bottom, 205, foreground, kBlack, bright);
    }
    for (int y = top + 1; y < bottom; ++y) {
      Put(left, y, 186, foreground, kBlack, bright);
      Put(right, y, 186, foreground, kBlack, bright);
    }
    Put(left, top, 201, foreground, kBlack, bright);
    Put(right, top, 187, foreground, kBlack, bright);
    Put(left, bottom, 200, foreground, kBlack, bright);
    Put(right, bottom, 188, foreground, kBlack, bright);
  }

  const Frame& frame() const { return frame_; }

 private:
  Frame frame_;
};

// All 256 glyphs in a 16 x 16 table whose colours wash across it.
void GlyphTable(Screen& s, int t) {
  s.Text(2, 2, "all 256 glyphs", kGray, kBlack, true);
  for (int code = 0; code < 256; ++code) {
    const int gx = code % 16, gy = code / 16;
    const int hue = 1 + (gx + gy + t / 3) % 7;
    s.Put(2 + 2 * gx, 4 + gy, code, hue, kBlack, ((gx + gy + t / 6) & 2) != 0);
  }
}

// Each normal colour as a background, with the 16 foregrounds over it.
void ColourChart(Screen& s, int t) {
  s.Text(38, 2, "16 colours: 8 backgrounds, 8 + 8 bright", kGray, kBlack, true);
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      const int x = 38 + 2 * foreground + (foreground >= 8 ? 1 : 0), y = 4 + background;
      const int glyph = (t / 5 + foreground + background) % 2 == 0 ? 2 : 3;  // faces and hearts
      s.Put(x, y, glyph, foreground & 7, background, foreground >= 8);
      s.Put(x + 1, y, 'a' + foreground, foreground & 7, background, foreground >= 8);
    }
  }
}

// A room with a dwarf walking round it and shading that breathes.
void Room(Screen& s, int t) {
  const int left = 38, top = 13, width = 34, height = 7;
  s.Box(left, top, width, height, kGray, (t / 10) % 2 == 0);
  static const int kShades[] = {176, 177, 178, 219, 178, 177};
  for (int x = left + 1; x < left + width - 1; ++x) {
    const int shade = kShades[(x + t / 2) % 6];
    s.Put(x, top + height - 2, shade, kBrown, kBlack, false);
  }
  const double angle = t * 2 * 3.14159265 / kFrames;
  const int dx = left + width / 2 + static_cast<int>(std::lround(13 * std::cos(angle)));
  const int dy = top + 3 + static_cast<int>(std::lround(1.5 * std::sin(angle)));
  s.Put(dx, dy, 1, kBrown, kBlack, true);                     // a smiling dwarf in yellow
  s.Put(left + 4, top + 2, 15, kBrown, kBlack, true);         // a gem
  s.Put(left + width - 5, top + 2, 234, kRed, kBlack, true);  // and a cat of sorts
}

// A brook of waves that flow to the right.
void Water(Screen& s, int t) {
  for (int x = 0; x < kColumns; ++x) {
    for (int y = 21; y < 23; ++y) {
      const int phase = (x - t + 3 * y) % 8;
      const int glyph = phase < 3 ? 247 : phase < 5 ? '~' : ' ';
      s.Put(x, y, glyph, y == 21 ? kCyan : kBlue, kBlue, phase < 3);
    }
  }
}

void StatusBar(Screen& s, int t) {
  char text[40];
  std::snprintf(text, sizeof text, " frame %03d of %d ", t, kFrames);
  s.Text(0, 24, text, kBrown, kBlack, true);
  const int filled = (t + 1) * 40 / kFrames;
  for (int i = 0; i < 40; ++i) s.Put(22 + i, 24, i < filled ? 219 : 176, kGreen, kBlack, true);
}

Frame Draw(int t) {
  Screen s;
  for (int x = 0; x < kColumns; ++x) s.Put(x, 0, ' ', kGray, kBlue);
  s.Text(22, 0, "Glyphreel - a Dwarf Fortress movie", kGray, kBlue, true);
  GlyphTable(s, t);
  ColourChart(s, t);
  Room(s, t);
  Water(s, t);
  StatusBar(s, t);
  return s.frame();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: example_movie OUT.cmv\n");
    return 2;
  }
  std::vector<Frame> frames;
  for (int t = 0; t < kFrames; ++t) frames.push_back(Draw(t));
  glyphreel::moviewriter::CmvOptions options;
  options.version = 10000;
  options.delay = kDelay;
  // Chunks of 50 frames or fewer, as the game writes them.
  for (int left = kFrames; left > 0; left -= 50)
    options.frames_per_chunk.push_back(left < 50 ? left : 50);
  try {
    glyphreel::moviewriter::WriteFile(
        argv[1], glyphreel::moviewriter::WriteCmv(kColumns, kRows, frames, options));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "example_movie: %s\n", error.what());
    return 1;
  }
  return 0;
}
