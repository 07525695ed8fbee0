/*
 * Evolves one frame from a fixed-seed generator, gathers copies of it into chunks and appends each
 * chunk, compressed on its own, to the output before the next is begun.
 */
#include "long_recording.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "movie_writer.h"

namespace glyphreel::bench {

namespace mw = moviewriter;

void WriteLongRecording(const std::string& path, int frames, int columns, int rows) {
  const std::string partial = path + ".partial";
  std::ofstream out(partial, std::ios::binary | std::ios::trunc);
  const auto put = [&](const mw::Bytes& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  };
  put(mw::CmvHeader(10000, columns, rows, 1));
  std::mt19937 random(2026);
  mw::Frame frame;
  for (int i = 0; i < columns * rows; ++i) {
    frame.glyphs.push_back(static_cast<uint8_t>(random() % 4 == 0 ? random() : ' '));
    frame.attributes.push_back(static_cast<uint8_t>(random() % 8 == 0 ? random() & 0x7F : 7));
  }
  for (int first = 0; first < frames; first += kRecordingChunkFrames) {
    std::vector<mw::Frame> chunk;
    for (int f = first; f < std::min(frames, first + kRecordingChunkFrames); ++f) {
      // The count scales with the grid: 80 x 25 gives 10 changes, 200 x 75 gives 10 * 15000 / 2000
      // = 75, and fewer than 200 cells give none.
      const int changes = 10 * columns * rows / (kRecordingColumns * kRecordingRows);
      for (int i = 0; i < changes; ++i) {
        const size_t cell = random() % frame.glyphs.size();
        frame.glyphs[cell] = static_cast<uint8_t>(random());
        frame.attributes[cell] = static_cast<uint8_t>(random() & 0x7F);
      }
      chunk.push_back(frame);
    }
    put(mw::Chunk(mw::Compress(mw::InflatedFrames(chunk))));
  }
  out.close();
  // Checked after close(), so that a failed last flush is caught too, before the rename gives the
  // file its final name.
  if (!out) throw std::runtime_error("could not write " + partial);
  std::filesystem::rename(partial, path);
}

}  // namespace glyphreel::bench
