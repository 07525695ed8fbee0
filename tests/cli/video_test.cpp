// Video output through ffmpeg: checked with ffprobe and by decoding it again. Skipped when
// ffmpeg is not installed.
#include <cstdio>
#include <map>
#include <set>

#include "command_fixture.h"
#include "encoding/builtin_encoder.h"
#include "image/png_encoder.h"

namespace glyphreel::cli {
namespace {

std::map<std::string, std::string> Probe(const std::string& path) {
  const std::string text = ToolOutput(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=width,height,r_frame_rate,nb_read_frames,pix_fmt -of default=nw=1 '" +
      path + "'");
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

class Video : public Command {
 protected:
  void SetUp() override {
    if (!HasFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    Command::SetUp();
  }
};

struct ContainerCase {
  const char* file;
  std::vector<std::string> args;
  const char* width;
  const char* height;
  const char* rate;
  const char* frames;
  const char* pix_fmt;  // nullptr: not checked
};

// MP4 and WebM are 4:2:0 enlarged twice, so that every pixel keeps its colour; MKV and
// --exact keep full-resolution colour at the picture's size; the program path encodes alike.
TEST_F(Video, EachContainerHoldsEveryFrameAtTheClipsRate) {
  const std::vector<ContainerCase> kCases = {
      {"a.mp4", {}, "48", "32", "25/1", "12", "yuv420p"},
      {"b.mkv", {"--crop", "0,0,3,3"}, "12", "12", "25/1", "12", "yuv444p"},
      {"c.webm", {"--skip", "1"}, "48", "32", "25/2", "6", "yuv420p"},
      {"d.mp4",
       {"--crop", "1,1,5,3", "--scale", "1", "--frames", "0-4"},
       "40",
       "24",
       "25/1",
       "5",
       nullptr},
      {"e.gif", {}, "24", "16", "25/1", "12", nullptr},
      {"f.mp4", {"--exact"}, "24", "16", "25/1", "12", "yuv444p"},
      {"g.webm", {"--exact", "--scale", "2"}, "48", "32", "25/1", "12", "yuv444p"},
      {"h.mp4", {"--ffmpeg", "ffmpeg", "--frames", "2-"}, "48", "32", "25/1", "10", "yuv420p"},
      {"i.mp4", {"--scale", "2"}, "48", "32", "25/1", "12", "yuv420p"},
      {"j.mp4", {"--width", "100"}, "100", "68", "25/1", "12", "yuv420p"},
      {"k.gif", {"--width", "16"}, "16", "12", "25/1", "12", nullptr},
      {"l.webm", {"--width", "30", "--ffmpeg", "ffmpeg"}, "30", "20", "25/1", "12", "yuv420p"},
  };
  for (const ContainerCase& c : kCases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", Out(c.file)});
    EXPECT_SUCCESS(Render(args));
    auto probed = Probe(Out(c.file));
    EXPECT_EQ(probed["width"], c.width);
    EXPECT_EQ(probed["height"], c.height);
    EXPECT_EQ(probed["r_frame_rate"], c.rate);
    EXPECT_EQ(probed["nb_read_frames"], c.frames);
    if (c.pix_fmt) {
      EXPECT_EQ(probed["pix_fmt"], c.pix_fmt);
    }
  }
  // Nothing but the videos themselves is left: no partial files, no palette.
  EXPECT_EQ(FilesIn(folder_.Path("out")), kCases.size());
}

// A tileset of 3 x 3-pixel glyphs makes a picture of odd sides: 3 x 1 cells are 9 x 3 pixels.
TEST_F(Video, OddSizesArePaddedToEvenOnes) {
  const Bytes white(48 * 48 * 4, 255);
  const Bytes png = EncodePng(white.data(), 48, 48);
  const std::string tiles = folder_.Path("odd.png");
  std::ofstream(tiles, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  EXPECT_SUCCESS(RunGlyphreel({"render", movie_, "--tileset", tiles, "--colors", colors_, "--crop",
                               "0,0,3,1", "--exact", "-o", Out("odd.mp4")}));
  auto probed = Probe(Out("odd.mp4"));
  EXPECT_EQ(probed["width"], "10");
  EXPECT_EQ(probed["height"], "4");
}

// With no dithering and a palette of every colour used, the GIF's frames are the clip's frames.
TEST_F(Video, GifKeepsThePalettesColoursExactly) {
  EXPECT_SUCCESS(Render({"-o", Out("x.gif")}));
  const std::string decoded =
      ToolOutput("ffmpeg -v error -i '" + Out("x.gif") + "' -f rawvideo -pix_fmt bgra -");
  const std::vector<Bytes> frames = ClipFrames();
  std::string expected;
  for (const Bytes& frame : frames) expected.append(frame.begin(), frame.end());
  ASSERT_EQ(decoded.size(), expected.size());
  EXPECT_TRUE(decoded == expected);

  std::set<uint32_t> palette(std::begin(kTestPalette), std::end(kTestPalette));
  for (size_t i = 0; i < decoded.size(); i += 4) {
    const uint32_t colour = uint32_t(uint8_t(decoded[i + 2])) << 16 |
                            uint32_t(uint8_t(decoded[i + 1])) << 8 | uint8_t(decoded[i]);
    ASSERT_TRUE(palette.count(colour)) << std::hex << colour;
  }
}

TEST_F(Video, MissingFfmpegIsACleanError) {
  CommandSetup setup;
  setup.environment["PATH"] = folder_.Path("out");  // an empty folder
  // A GIF resized by --width goes through ffmpeg's palette filters.
  const CommandResult result = Render({"-o", Out("x.gif"), "--width", "16"}, setup);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("glyphreel: 'ffmpeg' was not found"), std::string::npos) << result.err;
  EXPECT_EQ(FilesIn(folder_.Path("out")), 0u);
  if (!HasBuiltInEncoder()) return;
  // The message blames the GIF, not video as such: an MP4 needs no program here.
  EXPECT_NE(result.err.find("this GIF is made by an ffmpeg program"), std::string::npos)
      << result.err;
  EXPECT_SUCCESS(Render({"-q", "-o", Out("x.mp4")}, setup));
}

// ffmpeg's own words and exit status are shown, and nothing of the failed video stays.
TEST_F(Video, FfmpegFailuresShowTheirTail) {
  // An ffmpeg that reads its input and then fails as a full disk makes it fail.
  const std::string ffmpeg = folder_.Path("failing-ffmpeg");
  std::ofstream(ffmpeg) << "#!/bin/sh\ncat >/dev/null\necho \"$3: No space left on device\" >&2\n"
                           "exit 3\n";
  std::filesystem::permissions(ffmpeg, std::filesystem::perms::owner_all);
  const CommandResult result = Render({"-o", Out("x.mp4"), "--ffmpeg", ffmpeg});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("(ffmpeg exit status 3)"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
  EXPECT_EQ(FilesIn(folder_.Path("out")), 0u);
  // The built-in encoder gives the system's reason.
  std::ofstream(folder_.Path("a-file")) << "not a folder";
  const CommandResult builtin = Render({"-o", folder_.Path("a-file/x.mp4")});
  EXPECT_EQ(builtin.exit_code, 1);
  EXPECT_NE(builtin.err.find("a-file/x.mp4.partial': Not a directory"), std::string::npos)
      << builtin.err;
}

// A video that fails leaves an earlier file of that name as it was.
TEST_F(Video, AFailedEncodeKeepsAnEarlierVideo) {
  const std::string path = Out("keep.mp4");
  std::ofstream(path) << "an earlier video";
  CommandSetup setup;
  const CommandResult result = Render({"-o", path, "-y", "--ffmpeg", "false"}, setup);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(ReadFile(path), "an earlier video");
  EXPECT_EQ(FilesIn(folder_.Path("out")), 1u);
}

}  // namespace
}  // namespace glyphreel::cli
