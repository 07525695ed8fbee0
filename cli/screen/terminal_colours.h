#pragma once
// Cell colours as a terminal's escape sequences: 24-bit where it has them, else the nearest of
// the 256 that every colour terminal of today knows.
#include <cstdint>
#include <string>

#include "text/screen_text.h"

namespace glyphreel::cli {

enum class ColourDepth { kTrueColour, k256 };

// What the terminal says of itself: COLORTERM "truecolor" or "24bit" has 24-bit colour; else a
// TERM naming 256 colours has no more; else 24-bit, which the terminals in use show.
ColourDepth ColourDepthOf(const char* colorterm, const char* term);

// The colour of the 256 (16 to 255: the 6 x 6 x 6 cube and the grey ramp) nearest to 0xRRGGBB.
int Nearest256(uint32_t rgb);

// The escape that sets both colours of the cells that follow.
void AppendColours(const CellColours& colours, ColourDepth depth, std::string& out);

inline constexpr char kResetColours[] = "\x1b[0m";

}  // namespace glyphreel::cli
