/*
 * Turns a cell's two 0xRRGGBB colours into one escape sequence, with the components as they are or
 * as an index into the 256-colour table. AppendColours writes the frame around two AppendOne
 * calls, which go through Nearest256 when the depth is k256. ColourDepthOf judges from its
 * arguments alone, so its caller does the reading of the environment.
 */
#include "screen/terminal_colours.h"

#include <cstdlib>
#include <cstring>

namespace glyphreel::cli {
namespace {

// The levels of the cube's six steps, as xterm defines them.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Component(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

int NearestCubeStep(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    // A tie keeps the lower step: 115 is 20 away from both 95 and 135 and gives step 1.
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

int Distance(int r, int g, int b, int r2, int g2, int b2) {
  return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

void AppendOne(bool foreground, uint32_t rgb, ColourDepth depth, std::string& out) {
  out += foreground ? "38;" : "48;";
  if (depth == ColourDepth::kTrueColour) {
    out += "2;" + std::to_string(Component(rgb, 16)) + ";" + std::to_string(Component(rgb, 8)) +
           ";" + std::to_string(Component(rgb, 0));
  } else {
    out += "5;" + std::to_string(Nearest256(rgb));
  }
}

}  // namespace

ColourDepth ColourDepthOf(const char* colorterm, const char* term) {
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourDepth::kTrueColour;
  }
  if (term != nullptr && std::strstr(term, "256col") != nullptr) return ColourDepth::k256;
  return ColourDepth::kTrueColour;
}

int Nearest256(uint32_t rgb) {
  const int r = Component(rgb, 16), g = Component(rgb, 8), b = Component(rgb, 0);
  const int cr = NearestCubeStep(r), cg = NearestCubeStep(g), cb = NearestCubeStep(b);
  // 0xFF8000 has the steps 5, 2 and 0, so its index is 16 + 180 + 12 + 0 = 208.
  const int cube = 16 + 36 * cr + 6 * cg + cb;
  const int cube_distance = Distance(r, g, b, kCubeLevels[cr], kCubeLevels[cg], kCubeLevels[cb]);
  // The ramp's 24 greys are 8, 18, ..., 238.
  const int average = (r + g + b) / 3;
  // Adding 5 rounds to the nearest grey: an average of 100 gives 97 / 10 = 9, which is grey 98.
  // Without the upper bound white would give step 25 and index 257, past the table.
  const int step = average < 8 ? 0 : average > 238 ? 23 : (average - 8 + 5) / 10;
  const int grey = 8 + 10 * step;
  return Distance(r, g, b, grey, grey, grey) < cube_distance ? 232 + step : cube;
}

void AppendColours(const CellColours& colours, ColourDepth depth, std::string& out) {
  out += "\x1b[";
  AppendOne(true, colours.foreground, depth, out);
  out += ';';
  AppendOne(false, colours.background, depth, out);
  out += 'm';
}

}  // namespace glyphreel::cli
