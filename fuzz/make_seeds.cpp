// make_seeds DIR: writes the starting inputs of every fuzz target into DIR/<target>/: movies of
// each kind and version from our movie writer, with the shapes the decoder treats apart (several
// chunks, empty chunks, bytes after a stream, chunks that outgrow the first output buffer, a
// last frame cut short, a cut-off file), and tag texts for the game-file target. Repair gets each
// movie cut at several places and with flipped bytes as well; unwrap each movie wrapped at
// several levels and windows, cut and flipped; the faces' targets a few calls before a movie.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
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

// Cut at several places, and with single bytes flipped: what a crash or a bad disk leaves.
std::vector<std::pair<std::string, mw::Bytes>> Damaged(
    const std::vector<std::pair<std::string, mw::Bytes>>& movies) {
  std::vector<std::pair<std::string, mw::Bytes>> out;
  for (const auto& [name, bytes] : movies) {
    out.emplace_back(name, bytes);
    const size_t n = bytes.size();
    for (size_t cut : {n - 1, n / 2, n * 3 / 4, size_t{20}}) {
      if (cut == 0 || cut >= n) continue;
      out.emplace_back(name + "_cut" + std::to_string(cut),
                       mw::Bytes(bytes.begin(), bytes.begin() + cut));
    }
    for (size_t at : {n / 3, n / 2, n - 1}) {
      if (at < 12 || at >= n) continue;
      mw::Bytes flipped = bytes;
      flipped[at] ^= 0xFF;
      out.emplace_back(name + "_flip" + std::to_string(at), flipped);
    }
  }
  return out;
}

// The movies repair once got wrong: a cut CCMV whose whole frames would count as a CMV version
// (10002 declared, 10000 whole), and a version-10001 movie ending in its sound section.
std::vector<std::pair<std::string, mw::Bytes>> RepairRegressions() {
  std::vector<mw::CcmvCell> cells(10000, mw::CcmvCell{65, 2, 1, 0});
  mw::Bytes sounds = mw::CmvHeader(10001, 2, 2, 4, 1);
  sounds.resize(300);
  return {{"ccmv_cut_to_a_cmv_version", mw::WriteCcmvCells(10002, 1, 1, cells)},
          {"cmv10001_ends_in_sounds", sounds}};
}

mw::Bytes Wrap(const mw::Bytes& raw, int level, int window_bits) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  mw::Bytes out(deflateBound(&z, raw.size()));
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

std::vector<std::pair<std::string, mw::Bytes>> Wrapped() {
  std::vector<std::pair<std::string, mw::Bytes>> wrapped;
  const auto movies = Movies();
  for (size_t i = 0; i < movies.size(); i += 3) {
    for (const auto& [level, window] : {std::pair{0, 15}, {1, 15}, {5, 12}, {6, 15}, {9, 9}}) {
      wrapped.emplace_back(
          movies[i].first + "_level" + std::to_string(level) + "_window" + std::to_string(window),
          Wrap(movies[i].second, level, window));
    }
  }
  mw::Bytes trailing = Wrap(movies[0].second, 6, 15);
  trailing.insert(trailing.end(), {1, 2, 3});
  wrapped.emplace_back("trailing_bytes", trailing);
  wrapped.emplace_back("needs_dictionary", mw::Bytes{0x78, 0xBB, 0, 0, 0, 1, 3, 0});
  return Damaged(wrapped);
}

// The arguments target's input: which reader (0 render, 1 info, 2 repair, 3 --frames, 4 --crop,
// 5 --fps, 6 seconds, 7 --max-size), then its words, each ended by a NUL.
std::vector<std::pair<std::string, std::string>> CommandLines() {
  using namespace std::string_literals;
  return {
      {"render_video",
       "\0render\0fort.cmv\0-o\0fort.mp4\0--fps\030000/1001\0--max-size\01.5M\0"
       "--width\0640\0--quality\09\0--from\01.25\0--to\012\0-y\0"s},
      {"render_png",
       "\0render\0--frames\010-20\0--crop\00,0,40,12\0--scale\02\0-o\0f/%05d.png\0"
       "--\0-odd.cmv\0"s},
      {"render_digests", "\0render\0m.cmv\0--framemd5\0--skip\03\0--threads\04\0"s},
      {"info", "\1info\0m.cmv\0"s},
      {"repair", "\2in.cmv\0out.cmv\0-q\0-y\0"s},
      {"frames",
       "\3"
       "12-"s},
      {"crop",
       "\4"
       "1,2,3,4"s},
      {"fps",
       "\5"
       "24000/1001"s},
      {"seconds",
       "\6"
       "12.5"s},
      {"size",
       "\7"
       "500kib"s},
  };
}

// A face target's input: the arguments' bytes (see argument_bytes.h), then a movie.
std::vector<std::pair<std::string, mw::Bytes>> Calls(
    const std::vector<std::pair<std::string, mw::Bytes>>& calls) {
  std::vector<std::pair<std::string, mw::Bytes>> out;
  const auto movies = Movies();
  for (const auto& [call, arguments] : calls) {
    for (size_t i = 0; i < movies.size(); i += 4) {
      out.emplace_back(call + "_" + movies[i].first, mw::Join({arguments, movies[i].second}));
    }
  }
  return out;
}

// The name byte is the name's index plus 8 times the kind (0 a text, 4 a clip); a text's value
// byte below twice the fixture's paths names one: 0 the movie, 1 the game folder, 2 the tileset
// image, 3 the palette.
std::vector<std::pair<std::string, mw::Bytes>> VsCalls() {
  return Calls({{"dfdir", {2, 0, 0, 1, 1}},
                {"tileset", {3, 0, 0, 2, 2, 4, 3}},
                {"tileset_clip", {3, 0, 0, 3 + 32, 1, 4, 3}},
                {"text_of_bytes", {2, 0, 0, 4, 200, 5, 'a', 0, 'b', '.', 't'}}});
}

std::vector<std::pair<std::string, mw::Bytes>> CCalls() {
  return Calls({{"dfdir", {2, 0, 0, 2, 1}},
                {"tileset", {3, 0, 0, 3, 2, 4, 3}},
                {"tileset_clip", {3, 0, 0, 3 + 32, 0, 4, 3}},
                {"number_for_text", {2, 0, 0, 2 + 40, 7}}});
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
  for (const char* target : {"decoder", "script", "gamefiles", "repair", "unwrap", "vsface",
                             "cface", "cppface", "arguments"})
    fs::create_directories(dir / target);
  for (const auto& [name, bytes] : Movies()) {
    Write(dir / "decoder" / name, bytes.data(), bytes.size());
    Write(dir / "script" / name, bytes.data(), bytes.size());
  }
  for (const auto& [name, bytes] : Damaged(Movies())) {
    Write(dir / "repair" / name, bytes.data(), bytes.size());
  }
  for (const auto& [name, bytes] : RepairRegressions()) {
    Write(dir / "repair" / name, bytes.data(), bytes.size());
  }
  for (const auto& [name, bytes] : Wrapped()) {
    Write(dir / "unwrap" / name, bytes.data(), bytes.size());
  }
  for (const auto& [name, bytes] : VsCalls()) {
    Write(dir / "vsface" / name, bytes.data(), bytes.size());
  }
  for (const auto& [name, bytes] : CCalls()) {
    Write(dir / "cface" / name, bytes.data(), bytes.size());
    Write(dir / "cppface" / name, bytes.data(), bytes.size());
  }
  for (const auto& [name, text] : CommandLines())
    Write(dir / "arguments" / name, text.data(), text.size());
  for (const auto& [name, text] : Texts())
    Write(dir / "gamefiles" / name, text.data(), text.size());
  return 0;
}
