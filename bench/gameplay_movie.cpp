/*
 * Builds a reproducible movie in memory and writes it as one file, noting which frames were
 * freshly changed. A single frame is altered in place and copied into the list again and again, so
 * a still run is just repeated copies. Every random choice draws from one generator, so adding or
 * reordering a draw changes the whole movie after it.
 */
#include "gameplay_movie.h"

#include <random>

#include "movie_writer.h"

namespace glyphreel::bench {

namespace mw = moviewriter;

std::string WriteGameplayMovie(const std::string& folder, int64_t count,
                               std::vector<int64_t>& distinct) {
  std::mt19937 random(2026);
  const uint8_t glyphs[] = {'.', '.', '.', ',', '\'', '#', '+', 219, 177, 250, 'd', 'D', 'g', 7};
  const uint8_t attributes[] = {0x07, 0x0F, 0x02, 0x0A, 0x06, 0x0E, 0x01, 0x47, 0x04, 0x30};
  const auto glyph = [&] { return glyphs[random() % sizeof glyphs]; };
  const auto attribute = [&] { return attributes[random() % sizeof attributes]; };
  mw::Frame frame;
  for (int i = 0; i < kColumns * kRows; ++i) {
    frame.glyphs.push_back(glyph());
    frame.attributes.push_back(attribute());
  }
  std::vector<mw::Frame> frames;
  bool changing = true;
  while (static_cast<int64_t>(frames.size()) < count) {
    // Changing runs average 22.5 frames and still ones 35, so about 35 / 57.5 = 61 % of a long
    // movie repeats.
    const int length = changing ? 5 + random() % 36 : 6 + random() % 59;
    for (int f = 0; f < length && static_cast<int64_t>(frames.size()) < count; ++f) {
      if (changing || frames.empty()) {
        const int cells = 200 + random() % 201;
        for (int i = 0; i < cells; ++i) {
          const size_t cell = random() % frame.glyphs.size();
          frame.glyphs[cell] = glyph();
          frame.attributes[cell] = attribute();
        }
        // Noted before the push, when the list's size equals the new frame's index.
        distinct.push_back(static_cast<int64_t>(frames.size()));
      }
      frames.push_back(frame);
    }
    changing = !changing;
  }
  mw::CmvOptions options;
  options.delay = 1;
  // 1234 frames give six chunks of 200 and one of 34; an exact multiple gets no empty last chunk.
  options.frames_per_chunk.assign(frames.size() / 200, 200);
  if (frames.size() % 200) options.frames_per_chunk.push_back(int(frames.size() % 200));
  const std::string path = folder + "/gameplay.cmv";
  mw::WriteFile(path, mw::WriteCmv(kColumns, kRows, frames, options));
  return path;
}

}  // namespace glyphreel::bench
