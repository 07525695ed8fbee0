#pragma once
// Small helpers for the movie tests: readable hex inputs and frames with distinct cells.
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "movie/decoder.h"
#include "movie_writer.h"

namespace glyphreel::movietest {

using moviewriter::Bytes;
using moviewriter::Frame;

// "78 9c 01" -> {0x78, 0x9c, 0x01}; blanks are ignored.
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::string digits;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    digits += c;
    if (digits.size() == 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  if (!digits.empty()) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

inline DecodedMovie Decode(const Bytes& movie) { return DecodeMovie(movie.data(), movie.size()); }

// Frames whose every cell differs from its neighbours and from the same cell of other frames,
// so that a cell read from the wrong place shows.
inline std::vector<Frame> DistinctFrames(int32_t columns, int32_t rows, int count) {
  const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  std::vector<Frame> frames(static_cast<size_t>(count));
  for (size_t f = 0; f < frames.size(); ++f) {
    for (size_t i = 0; i < cells; ++i) {
      frames[f].glyphs.push_back(static_cast<uint8_t>(f * 31 + i));
      frames[f].attributes.push_back(static_cast<uint8_t>(f * 7 + i * 3 + 1));
    }
  }
  return frames;
}

// Both planes of all frames, one after the other, as the decoder should hold them.
struct Planes {
  Bytes glyphs, attributes;
};
inline Planes PlanesOf(const std::vector<Frame>& frames) {
  Planes planes;
  for (const Frame& frame : frames) {
    moviewriter::Append(planes.glyphs, frame.glyphs);
    moviewriter::Append(planes.attributes, frame.attributes);
  }
  return planes;
}

}  // namespace glyphreel::movietest
