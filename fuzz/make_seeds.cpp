// make_seeds DIR: writes the starting inputs of every fuzz target into DIR/<target>/: movies of
// each kind and version from our movie writer, with the shapes the decoder treats apart (several
// chunks, empty chunks, bytes after a stream, chunks that outgrow the first output buffer, a
// last frame cut short, a cut-off file), and tag texts for the game-file target.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "movie_writer.h"

namespace mw = glyphreel::moviewriter;
namespace fs = std::filesystem;

namespace {

std::vector<mw::Frame> Frames(int32_t columns, int32_t rows, int count) {
  std::vector<mw::Frame> frames;
  for (int n = 0; n < count; ++n) {
    mw::Frame frame;
    for (int32_t i = 0; i < columns * rows; ++i) {
      frame.glyphs.push_back(static_cast<uint8_t>(i * 7 + n));
      frame.attributes.push_back(static_cast<uint8_t>(i * 13 + n * 3));
    }
    frames.push_back(frame);
  }
  return frames;
}

std::vector<std::pair<std::string, mw::Bytes>> Movies() {
  std::vector<std::pair<std::string, mw::Bytes>> movies;
  auto add = [&](const std::string& name, mw::Bytes bytes) { movies.emplace_back(name, bytes); };
  add("cmv10000_3x2", mw::WriteCmv(3, 2, Frames(3, 2, 2)));
  mw::CmvOptions v10005;
  v10005.version = 10005;
  v10005.frames_per_chunk = {1, 2};
  add("cmv10005_two_chunks", mw::WriteCmv(4, 3, Frames(4, 3, 3), v10005));
  mw::CmvOptions v10001;
  v10001.version = 10001;
  v10001.sound_count = 2;
  add("cmv10001_sounds", mw::WriteCmv(2, 2, Frames(2, 2, 1), v10001));
  mw::CmvOptions trailing;
  trailing.trailing_bytes_in_chunk = 5;
  add("cmv_bytes_after_stream", mw::WriteCmv(2, 3, Frames(2, 3, 2), trailing));
  mw::CmvOptions empty_chunk;
  empty_chunk.frames_per_chunk = {0, 1};
  add("cmv_empty_chunk", mw::WriteCmv(2, 2, Frames(2, 2, 1), empty_chunk));
  add("cmv_header_only", mw::CmvHeader(10000, 5, 4, 3));
  add("cmv_80x25", mw::WriteCmv(80, 25, Frames(80, 25, 1)));
  add("cmv_outgrows_buffer", mw::WriteCmv(200, 180, {mw::UniformFrame(200, 180, 1, 7)}));
  mw::Bytes partial = mw::InflatedFrames(Frames(3, 3, 1));
  partial.push_back(42);
  add("cmv_partial_frame",
      mw::Join({mw::CmvHeader(10000, 3, 3, 1), mw::Chunk(mw::Compress(partial))}));
  mw::Bytes cut = mw::WriteCmv(3, 2, Frames(3, 2, 2));
  cut.resize(cut.size() - 3);
  add("cmv_cut_off", cut);
  add("ccmv_3x2", mw::WriteCcmv(3, 2, Frames(3, 2, 2)));
  add("ccmv_no_frames", mw::WriteCcmv(4, 4, {}));
  add("ccmv_colour_spill", mw::WriteCcmvCells(1, 1, 2, {{65, 9, 0, 1}, {66, 1, 9, 200}}));
  add("zlib_wrapped", mw::Join({{0x78, 0x9C}, mw::Words({1, 2, 3})}));
  return movies;
}

const char* const kColourNames[16] = {"BLACK", "BLUE",     "GREEN",  "CYAN",  "RED",    "MAGENTA",
                                      "BROWN", "LGRAY",    "DGRAY",  "LBLUE", "LGREEN", "LCYAN",
                                      "LRED",  "LMAGENTA", "YELLOW", "WHITE"};

std::string PaletteText(const std::string& line_end) {
  std::string text = "colors" + line_end + line_end;
  for (int k = 0; k < 16; ++k) {
    for (const char* component : {"_R", "_G", "_B"}) {
      text += std::string("[") + kColourNames[k] + component + ":" +
              std::to_string((k * 37 + text.size()) % 256) + "]" + line_end;
    }
  }
  return text;
}

// The game-file target reads its first byte as the key's length, then the key, then the text.
std::string TagInput(const std::string& key, const std::string& text) {
  return std::string(1, static_cast<char>(key.size())) + key + text;
}

std::vector<std::pair<std::string, std::string>> Texts() {
  return {
      {"init_fullfont", TagInput("FULLFONT", "[WINDOWED:YES]\n[FULLFONT:curses_640x300.png]\n")},
      {"palette", TagInput("BLUE_G", PaletteText("\n"))},
      {"palette_crlf", TagInput("WHITE_B:", PaletteText("\r\n"))},
      {"repeated_key", TagInput("A", "[A:1][A:2]")},
      {"tail_of_key", TagInput("B", "[AB:1][B:2]")},
      {"bracket_in_key", TagInput("X]Y", "[X]Y:3]")},
      {"spaces", TagInput("A", "[A: 12 ][B:two words]")},
      {"limits", TagInput("A", "[A:-2147483648][B:2147483648]")},
      {"no_close", TagInput("A", "[A:1\n2")},
      {"empty_key", TagInput("", "x:5]")},
  };
}

void Write(const fs::path& path, const void* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  for (const char* target : {"decoder", "script", "gamefiles"})
    fs::create_directories(dir / target);
  for (const auto& [name, bytes] : Movies()) {
    Write(dir / "decoder" / name, bytes.data(), bytes.size());
    Write(dir / "script" / name, bytes.data(), bytes.size());
  }
  for (const auto& [name, text] : Texts())
    Write(dir / "gamefiles" / name, text.data(), text.size());
  return 0;
}
