#pragma once
// Movies for the text tests: the bundled example, the game's own and small ones made of rows.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "movie/movie_store.h"
#include "movie_writer.h"

namespace glyphreel::texttest {

// The movie at `path`, or null when there is no file there (the game folder is not everywhere).
inline std::unique_ptr<MovieStore> OpenFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  return std::make_unique<MovieStore>(MovieStore::Open(std::move(bytes)));
}

inline std::string GameMovie(const char* name) {
  return std::string(GLYPHREEL_DFDATA) + "/data/initial_movies/" + name;
}

inline std::string ExampleMovie() {
  return std::string(GLYPHREEL_SOURCE_DIR) + "/examples/example.cmv";
}

// A frame from its rows, top first, each a string of glyph codes as wide as the grid; every
// cell's attribute is `attribute`.
inline moviewriter::Frame FrameOfRows(const std::vector<std::string>& rows, uint8_t attribute = 7) {
  const size_t height = rows.size(), width = rows[0].size();
  moviewriter::Frame frame;
  frame.glyphs.resize(width * height);
  frame.attributes.assign(width * height, attribute);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x)
      frame.glyphs[x * height + y] = static_cast<uint8_t>(rows[y].at(x));
  }
  return frame;
}

}  // namespace glyphreel::texttest
