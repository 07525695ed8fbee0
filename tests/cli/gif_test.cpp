// GIFs written in one pass, held against the two passes through an ffmpeg program of the same
// movie: the same frames, in the same colours, for the same times. Skipped when ffmpeg is not
// installed.
#include <array>
#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <thread>

#include "command_fixture.h"
#include "image/png_encoder.h"

namespace glyphreel::cli {
namespace {

constexpr int kTwinPictures = 160;

// What a GIF shows: every frame's start and delay, then every decoded frame's digest.
std::string Shown(const std::string& gif) {
  return ToolOutput("ffprobe -v error -show_entries packet=pts,duration -of csv=p=0 '" + gif +
                    "'") +
         ToolOutput("ffmpeg -v error -i '" + gif +
                    "' -fps_mode passthrough -pix_fmt bgra -f framemd5 -");
}

// A 16 x 16 grid of 4 x 4-pixel glyphs, RGBA rows from the top, each pixel pixel(glyph, x, y).
void WriteTileset(const std::string& path,
                  const std::function<std::array<uint8_t, 4>(int glyph, int x, int y)>& pixel) {
  Bytes rgba(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const std::array<uint8_t, 4> p = pixel(y / 4 * 16 + x / 4, x % 4, y % 4);
      std::copy(p.begin(), p.end(), rgba.begin() + (y * 64 + x) * 4);
    }
  }
  const Bytes png = EncodePng(rgba.data(), 64, 64);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

int DecodedFrames(const std::string& gif) {
  const std::string count = ToolOutput(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of "
      "csv=p=0 '" +
      gif + "'");
  return count.empty() ? 0 : std::stoi(count);
}

class Gif : public Command {
 protected:
  void SetUp() override {
    if (!HasFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    Command::SetUp();
  }

  // Glyphs 2k and 2k + 1 look alike (white on magenta, which is keyed out), so a frame that
  // only swaps them shows the picture before it again although its cells differ. Of every three
  // frames the first changes every cell's colours and the two after it swap twins, so some
  // segments of a one-pass GIF begin with a repeat.
  void WriteTwinTileset() {
    WriteTileset(tileset_, [](int glyph, int x, int y) -> std::array<uint8_t, 4> {
      if ((glyph >> 1 >> ((x + 4 * y) % 7) & 1) != 0) return {255, 255, 255, 255};
      return {255, 0, 255, 255};
    });
  }

  void WriteTwinMovie() {
    WriteTwinTileset();
    std::mt19937 random(19);
    std::vector<mw::Frame> frames;
    mw::Frame frame = mw::UniformFrame(kColumns, kRows, 0, 0);
    for (int f = 0; f < kTwinPictures; ++f) {
      for (size_t i = 0; i < frame.glyphs.size(); ++i) {
        if (f % 3 == 0) {
          frame.glyphs[i] = static_cast<uint8_t>(random());
          frame.attributes[i] = static_cast<uint8_t>(random() & 0x7F);
        } else {
          frame.glyphs[i] ^= 1;
        }
      }
      frames.push_back(frame);
    }
    mw::CmvOptions options;
    options.delay = 3;
    mw::WriteFile(movie_, mw::WriteCmv(kColumns, kRows, frames, options));
  }

  // A movie in which only the cell `cell` changes, showing glyph glyphs[i] for lengths[i] movie
  // frames (one where absent); every other cell shows glyph 0.
  void WriteOneCellMovie(size_t cell, const std::vector<int>& glyphs,
                         const std::vector<int>& lengths) {
    std::vector<mw::Frame> frames;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      mw::Frame frame = mw::UniformFrame(kColumns, kRows, 0, 7);
      frame.glyphs[cell] = static_cast<uint8_t>(glyphs[i]);
      for (int k = 0; k < (i < lengths.size() ? lengths[i] : 1); ++k) frames.push_back(frame);
    }
    mw::WriteFile(movie_, mw::WriteCmv(kColumns, kRows, frames));
  }

  // The one-pass GIF with no ffmpeg program to be found, and the two passes' GIF.
  void ExpectBothShowTheSame(const std::vector<std::string>& args, const std::string& name) {
    CommandSetup no_ffmpeg;
    no_ffmpeg.environment["PATH"] = folder_.Path("empty");
    std::filesystem::create_directories(folder_.Path("empty"));
    std::vector<std::string> one = args;
    one.insert(one.end(), {"-o", Out(name + "-one.gif")});
    EXPECT_SUCCESS(Render(one, no_ffmpeg));
    std::vector<std::string> two = args;
    two.insert(two.end(), {"--ffmpeg", "ffmpeg", "-o", Out(name + "-two.gif")});
    EXPECT_SUCCESS(Render(two));
    EXPECT_GT(DecodedFrames(Out(name + "-one.gif")), 0);
    EXPECT_EQ(Shown(Out(name + "-one.gif")), Shown(Out(name + "-two.gif")));
  }
};

TEST_F(Gif, OnePassOnSeveralThreadsShowsWhatTheTwoPassesShow) {
  WriteTwinMovie();
  const std::vector<std::vector<std::string>> kCases = {
      {"--threads", "3"},
      {"--threads", "1"},
      {"--scale", "2", "--threads", "4"},
      {"--crop", "1,1,4,3"},
      {"--skip", "1", "--frames", "5-"},
      {"--fps", "10"},
      {"--from", "0.5", "--to", "3.9"},
  };
  for (size_t i = 0; i < kCases.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(kCases[i]));
    ExpectBothShowTheSame(kCases[i], "case" + std::to_string(i));
  }
  // Nothing but the GIFs themselves is left: no partial files.
  EXPECT_EQ(FilesIn(folder_.Path("out")), 2 * kCases.size());
}

// A change in a single cell, at the left edge, at the right and bottom edges, or in a long
// movie whose pictures last one tick and two by turns (its start times too long for a command
// line), keeps its picture in both passes.
TEST_F(Gif, AChangeInAnyCellKeepsItsPictureInBothPasses) {
  // Each glyph a different pattern of its eight bits.
  WriteTileset(tileset_, [](int glyph, int x, int y) -> std::array<uint8_t, 4> {
    if ((glyph >> ((x + 4 * y) % 8) & 1) != 0) return {255, 255, 255, 255};
    return {0, 0, 0, 255};
  });
  const std::vector<int> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<int> twice(ten.size(), 2);
  std::vector<int> many, alternating;
  for (int i = 0; i < 1200; ++i) {
    many.push_back(1 + i % 250);
    alternating.push_back(1 + i % 2);
  }
  const size_t last = kColumns * kRows - 1;
  struct Case {
    size_t cell;
    std::vector<int> glyphs, lengths;
  };
  const std::vector<Case> kCases = {{0, ten, {}},
                                    {0, ten, twice},
                                    {last, ten, twice},
                                    {kColumns - 1, ten, {}},
                                    {0, many, alternating}};
  for (size_t i = 0; i < kCases.size(); ++i) {
    SCOPED_TRACE(i);
    WriteOneCellMovie(kCases[i].cell, kCases[i].glyphs, kCases[i].lengths);
    const std::string name = "cell" + std::to_string(i);
    ExpectBothShowTheSame({}, name);
    EXPECT_EQ(DecodedFrames(Out(name + "-two.gif")), static_cast<int>(kCases[i].glyphs.size()));
  }
  EXPECT_EQ(FilesIn(folder_.Path("out")), 2 * kCases.size());
}

// Pictures that look like the one before them (twin glyphs) only lengthen it, the last ones
// too: the final frame lasts from its own start to the end.
TEST_F(Gif, RepeatsAtTheEndLengthenTheLastFrame) {
  WriteTwinTileset();
  // A, B, B again, A, A again twice: at 3 hundredths a tick, frames at 0, 3 and 9, the last
  // lasting 4 ticks.
  mw::CmvOptions options;
  options.delay = 3;
  std::vector<mw::Frame> frames;
  for (int glyph : {0, 2, 3, 0, 1, 0, 0}) {
    frames.push_back(mw::UniformFrame(kColumns, kRows, static_cast<uint8_t>(glyph), 0x3C));
  }
  mw::WriteFile(movie_, mw::WriteCmv(kColumns, kRows, frames, options));
  ExpectBothShowTheSame({}, "end");
  EXPECT_EQ(ToolOutput("ffprobe -v error -show_entries packet=pts,duration -of csv=p=0 '" +
                       Out("end-two.gif") + "'"),
            "0,3\n3,6\n9,12\n");
}

// The fixture's own movie keeps the picture's size with the ffmpeg program's passes too.
TEST_F(Gif, OnePassOfASinglePictureShowsWhatTheTwoPassesShow) {
  ExpectBothShowTheSame({"--frames", "4-4"}, "single");
}

TEST_F(Gif, GameMoviesInOnePassShowWhatTheTwoPassesShow) {
  if (!std::filesystem::exists(std::string(GLYPHREEL_DFDATA) + "/data/init/init.txt")) {
    GTEST_SKIP() << "no game folder at " << GLYPHREEL_DFDATA;
  }
  for (const char* name : {"dwarf_fortress", "toadyone", "bay12games"}) {
    SCOPED_TRACE(name);
    const std::string movie = std::string(GLYPHREEL_DFDATA) + "/data/initial_movies/" + name;
    const std::vector<std::string> render = {"render", movie + ".cmv", "--dfdir", GLYPHREEL_DFDATA,
                                             "-o"};
    std::vector<std::string> one = render;
    one.push_back(Out(std::string(name) + "-one.gif"));
    EXPECT_SUCCESS(RunGlyphreel(one));
    std::vector<std::string> two = render;
    two.insert(two.end(), {Out(std::string(name) + "-two.gif"), "--ffmpeg", "ffmpeg"});
    EXPECT_SUCCESS(RunGlyphreel(two));
    EXPECT_EQ(Shown(Out(std::string(name) + "-one.gif")),
              Shown(Out(std::string(name) + "-two.gif")));
  }
}

// A tileset of more than 256 colours cannot make a palette beforehand: the GIF goes through the
// ffmpeg program's two passes, so without one it is refused, and with one it is written.
TEST_F(Gif, ManyColouredTilesetsTakeTheTwoPasses) {
  WriteTileset(tileset_, [](int glyph, int x, int y) -> std::array<uint8_t, 4> {
    return {static_cast<uint8_t>(glyph), static_cast<uint8_t>(16 * x + y), 200, 255};
  });
  CommandSetup no_ffmpeg;
  no_ffmpeg.environment["PATH"] = folder_.Path("out");  // an empty folder
  const CommandResult refused = Render({"-o", Out("many.gif")}, no_ffmpeg);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("'ffmpeg' was not found"), std::string::npos) << refused.err;
  EXPECT_EQ(FilesIn(folder_.Path("out")), 0u);
  EXPECT_SUCCESS(Render({"-o", Out("many.gif")}));
  EXPECT_EQ(DecodedFrames(Out("many.gif")), kFrames);
}

// Stopped while its segments are compressed, a one-pass GIF leaves no file behind.
TEST_F(Gif, AnInterruptedOnePassLeavesNothing) {
  mw::WriteFile(movie_, mw::WriteCmv(kColumns, kRows, TestFrames(kColumns, kRows, 3000)));
  RunningCommand running({"render", movie_, "--tileset", tileset_, "--colors", colors_, "--scale",
                          "16", "--threads", "4", "-o", Out("long.gif")},
                         folder_.Path("log.txt"));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Exists(Out("long.gif.partial")) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  running.Signal(SIGINT);
  const CommandResult result = running.Wait();
  EXPECT_EQ(result.exit_code, 128 + SIGINT) << result.err;
  EXPECT_NE(result.err.find("glyphreel: interrupted"), std::string::npos) << result.err;
  EXPECT_EQ(FilesIn(folder_.Path("out")), 0u);
}

}  // namespace
}  // namespace glyphreel::cli
