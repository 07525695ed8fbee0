// The built glyphreel command, run as a user runs it, against the plug-in's own frames.
#include <gtest/gtest.h>
#include <signal.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "command_fixture.h"

namespace glyphreel::cli {
namespace {

// Drawn by the core built into the command, and by the plug-in through our host when asked.
TEST_F(Command, RawOutputIsTheClipsFramesTopRowFirst) {
  // Raw output is the frames' bytes end to end, with no header and nothing between frames, so the
  // reference is a plain concatenation.
  std::string expected;
  for (const Bytes& frame : ClipFrames()) expected.append(frame.begin(), frame.end());
  for (const std::vector<std::string>& drawer :
       {std::vector<std::string>{}, std::vector<std::string>{"--plugin", GLYPHREEL_PLUGIN_FILE}}) {
    SCOPED_TRACE(drawer.empty() ? "core" : "plug-in");
    // Three threads may finish frames out of turn; the comparison below fails unless the bytes
    // still come out in movie order.
    std::vector<std::string> args = {"-o", "-", "--threads", "3"};
    args.insert(args.end(), drawer.begin(), drawer.end());
    const CommandResult result = Render(args);
    EXPECT_SUCCESS(result);
    // At 24 x 16 pixels of 4 bytes a frame is 1536 bytes, and 12 frames are 18432. The size has
    // its own check because the next one, a bare true or false, would not tell how much output was
    // missing.
    EXPECT_EQ(result.out.size(), size_t{kFrames} * kWidth * kHeight * 4);
    EXPECT_TRUE(result.out == expected);
    EXPECT_EQ(result.err, "");  // no progress bar where standard error is no terminal
  }
}

TEST_F(Command, PngFramesReadBackAsTheClipsFrames) {
  // Both ends of the range count, so 2-6 is five files. They carry the movie's frame numbers,
  // f002.png to f006.png, not a count from zero.
  const CommandResult result = Render({"-o", Out("f%03d.png"), "--frames", "2-6", "-q"});
  EXPECT_SUCCESS(result);
  const std::vector<Bytes> frames = ClipFrames();
  EXPECT_EQ(FilesIn(folder_.Path("out")), 5u);
  for (int n = 2; n <= 6; ++n) {
    SCOPED_TRACE(n);
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.png", n);
    Picture picture = ReadPng(Out(name));
    // A picture of the wrong size ends the test here, since a comparison of its pixels would say
    // nothing useful.
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    // A PNG holds red first and the clip blue first, so bytes 0 and 2 of each pixel change places
    // before the comparison.
    for (size_t i = 0; i < picture.rgba.size(); i += 4)
      std::swap(picture.rgba[i], picture.rgba[i + 2]);
    EXPECT_TRUE(picture.rgba == frames[n]);
  }
}

// The size, rate and lengths come from the clip, while the pixel type and most of the sound format
// are literals, so a change to those fails even if clip and command change together. The rate is
// written as the clip stores it, not reduced.
std::string ExpectedHeader(const VideoInfo& vi) {
  std::ostringstream text;
  text << "width " << vi.width << "\nheight " << vi.height << "\nfps " << vi.fps_numerator << "/"
       << vi.fps_denominator << "\nframes " << vi.num_frames
       << "\npixel_type 0x50000002\naudio_rate 44100\naudio_samples " << vi.num_audio_samples
       << "\nchannels 1\nsample_type 2\n";
  return text.str();
}

TEST_F(Command, FrameMd5IsTheSameAtAnyThreadCountAndMatchesTheFrames) {
  const CommandResult one = Render({"--framemd5", "--threads", "1"});
  const CommandResult many = Render({"--framemd5", "--threads", "8"});
  EXPECT_SUCCESS(one);
  EXPECT_SUCCESS(many);
  EXPECT_EQ(one.out, many.out);

  // The digests need the clip's VideoInfo for the header as well as its frames, so the test opens
  // a clip of its own.
  ReferenceClip clip(movie_, tileset_, colors_);
  std::string expected = ExpectedHeader(clip.vi());
  for (int n = 0; n < kFrames; ++n)
    expected += "frame " + std::to_string(n) + " " + Md5Of(clip.Frame(n)) + "\n";
  EXPECT_EQ(one.out, expected);
  // Pins the reference itself, which is otherwise built from the clip's own values: three header
  // lines of 9, 10 and 10 characters and the 5 of "frame" make 34. It also shows that the rate
  // stays 100/4 here, where --print-ffmpeg-args gives 25/1.
  EXPECT_EQ(expected.substr(0, 34), "width 24\nheight 16\nfps 100/4\nframe");

  // The same digests from the PNG files.
  EXPECT_SUCCESS(Render({"-o", Out("%d.png")}));
  for (int n = 0; n < kFrames; ++n) {
    Picture picture = ReadPng(Out(std::to_string(n) + ".png"));
    // The digests are taken over blue-first pixels, so the PNG's pixels must be put in that order
    // before hashing.
    for (size_t i = 0; i < picture.rgba.size(); i += 4)
      std::swap(picture.rgba[i], picture.rgba[i + 2]);
    // The space after the number and the closing line break make this match one whole entry:
    // "frame 1 " cannot be found in the line of frame 10.
    EXPECT_NE(one.out.find("frame " + std::to_string(n) + " " + Md5Of(picture.rgba) + "\n"),
              std::string::npos);
  }
}

// The output frame at (x, y) is the clip's pixel (cx + x / scale, cy + y / scale).
Bytes Transform(const Bytes& frame, int cx, int cy, int w, int h, int scale) {
  Bytes out;
  // w and h are the size before enlarging. The integer division repeats each source pixel: at
  // scale 3, output columns 0 to 2 all read source column cx.
  for (int y = 0; y < h * scale; ++y) {
    for (int x = 0; x < w * scale; ++x) {
      // The row length is the whole clip's, not the crop's. With cx 20, cy 0 and scale 2, output
      // pixel (5, 3) reads source pixel (22, 1), at byte (1 * 24 + 22) * 4 = 184.
      const size_t at = (static_cast<size_t>(cy + y / scale) * kWidth + cx + x / scale) * 4;
      out.insert(out.end(), frame.begin() + at, frame.begin() + at + 4);
    }
  }
  return out;
}

struct ShapeCase {
  const char* name;
  std::vector<std::string> args;
  // Numbers of the movie's frames, in the order they should be written.
  std::vector<int> frames;
  // The --crop option counts in cells while these are pixels. A cell is 4 x 4 here, so "1,2,3,2"
  // becomes 4, 8, 12, 8.
  int cx, cy, w, h, scale;  // in pixels
  const char* ffmpeg_args;
};

TEST_F(Command, SkipCropAndScaleShapeTheRawFrames) {
  // --skip N drops N frames after each one kept, counting from the first frame of the range: "5-"
  // with skip 1 keeps 5, 7, 9 and 11. The printed rate is divided by N + 1 so that playing time is
  // kept, hence 25/3 for skip 2 and 25/11 for skip 10.
  const std::vector<ShapeCase> kCases = {
      {"skip 2",
       {"--skip", "2"},
       {0, 3, 6, 9},
       0,
       0,
       kWidth,
       kHeight,
       1,
       "-f rawvideo -pix_fmt bgra -video_size 24x16 -framerate 25/3 -i -"},
      {"frames and skip",
       {"--frames", "5-", "--skip", "1"},
       {5, 7, 9, 11},
       0,
       0,
       kWidth,
       kHeight,
       1,
       "-f rawvideo -pix_fmt bgra -video_size 24x16 -framerate 25/2 -i -"},
      {"crop",
       {"--crop", "1,2,3,2"},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       4,
       8,
       12,
       8,
       1,
       "-f rawvideo -pix_fmt bgra -video_size 12x8 -framerate 25/1 -i -"},
      {"scale",
       {"--scale", "3", "--frames", "4"},
       {4},
       0,
       0,
       kWidth,
       kHeight,
       3,
       "-f rawvideo -pix_fmt bgra -video_size 72x48 -framerate 25/1 -i -"},
      {"all",
       {"--crop", "5,0,1,4", "--scale", "2", "--skip", "10"},
       {0, 11},
       20,
       0,
       4,
       16,
       2,
       "-f rawvideo -pix_fmt bgra -video_size 8x32 -framerate 25/11 -i -"},
  };
  const std::vector<Bytes> frames = ClipFrames();
  for (const ShapeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "-"});
    const CommandResult result = Render(args);
    EXPECT_SUCCESS(result);
    std::string expected;
    for (int n : c.frames) {
      const Bytes shaped = Transform(frames[n], c.cx, c.cy, c.w, c.h, c.scale);
      expected.append(shaped.begin(), shaped.end());
    }
    EXPECT_EQ(result.out.size(), expected.size());
    EXPECT_TRUE(result.out == expected);

    // The same arguments, "-o -" included, must now print only the line ffmpeg needs to read that
    // output; the exact comparison would fail if frame bytes followed.
    args.push_back("--print-ffmpeg-args");
    const CommandResult printed = Render(args);
    EXPECT_SUCCESS(printed);
    EXPECT_EQ(printed.out, std::string(c.ffmpeg_args) + "\n");
  }
}

struct InfoCase {
  const char* name;
  mw::Bytes movie;
  // Each is matched up to its line's end but may start in the middle of one, as the "(the file and
  // up to ..." entry does.
  std::vector<std::string> lines;
};

TEST_F(Command, InfoDescribesEachKind) {
  const auto frames = TestFrames(3, 2, 7);
  mw::CmvOptions v10001;
  v10001.version = 10001;
  v10001.sound_count = 3;
  v10001.delay = 2;
  // A stored delay of 0 plays as 1/100 s, so the 7 frames last 0.07 s.
  mw::CmvOptions v10005;
  v10005.version = 10005;
  v10005.delay = 0;
  mw::CmvOptions chunked;
  // The chunk sizes add up to the 81 frames written below. A full chunk inflates to 40 * 200 * 75
  // cells of 2 bytes, 1200000 bytes or 1.1 MiB.
  chunked.frames_per_chunk = {40, 40, 1};
  const std::vector<InfoCase> kCases = {
      {"10000",
       mw::WriteCmv(3, 2, frames),
       {"kind      CMV version 10000", "grid      3 x 2 cells", "frames    7",
        "delay     2/100 s a frame: 50 fps (100/2)", "duration  0.14 s"}},
      {"10001",
       mw::WriteCmv(3, 2, frames, v10001),
       {"kind      CMV version 10001 (with a sound section)",
        "sounds    3 (never played by the plug-in)"}},
      {"10005",
       mw::WriteCmv(3, 2, frames, v10005),
       {"kind      CMV version 10005", "delay     0 (taken as 1): 100 fps (100/1)",
        "duration  0.07 s"}},
      {"ccmv",
       mw::WriteCcmv(3, 2, frames),
       {"kind      CCMV", "frames    7", "delay     none stored; CCMVs play at 100 fps (100/1)",
        "memory    0.0 MiB at most held by a clip of this movie (2 bytes a cell a frame)"}},
      // A clip keeps a CMV compressed and a few chunks inflated: here all three, of 40 frames
      // of 200 x 75 cells.
      {"chunked",
       mw::WriteCmv(200, 75, TestFrames(200, 75, 81), chunked),
       {"frames    81", "(the file and up to 3 inflated chunks of 1.1 MiB)"}},
  };
  for (const InfoCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Every movie gets the .ccmv ending, the plain CMVs too, so the kind reported has to come from
    // the contents and not from the name.
    const std::string path = folder_.Path(std::string(c.name) + ".ccmv");
    mw::WriteFile(path, c.movie);
    const CommandResult result = RunGlyphreel({"info", path});
    EXPECT_SUCCESS(result);
    for (const std::string& line : c.lines) {
      EXPECT_NE(result.out.find(line + "\n"), std::string::npos) << line << "\nin\n" << result.out;
    }
    if (std::string(c.name) != "10001") {
      EXPECT_EQ(result.out.find("sounds"), std::string::npos);
    }
  }
}

mw::Bytes Wrapped(const mw::Bytes& plain) {
  // compressBound gives room for the worst case; compress2 then sets size to the length really
  // used, and the buffer is cut to it.
  uLongf size = compressBound(plain.size());
  mw::Bytes out(size);
  compress2(out.data(), &size, plain.data(), plain.size(), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

// Refused movies show the plug-in's own words, with no prefix of ours.
TEST_F(Command, InfoRefusesWhatThePluginRefuses) {
  const std::string wrapped = folder_.Path("wrapped.ccmv");
  mw::WriteFile(wrapped, Wrapped(mw::WriteCcmv(3, 2, TestFrames(3, 2, 2))));
  const std::string text = folder_.Path("movie.txt");
  // The contents are a good CCMV; only the .txt ending gets it refused.
  mw::WriteFile(text, mw::WriteCcmv(3, 2, TestFrames(3, 2, 2)));
  const struct {
    std::string path;
    std::string message;
  } kCases[] = {
      {wrapped,
       "Glyphreel: CCMVs from the Reelcutter are currently unsupported! See Glyphreel.txt for "
       "details.\nglyphreel: the file is a movie wrapped in one zlib stream: 'glyphreel unwrap " +
           wrapped + " " + folder_.Path("wrapped-unwrapped.ccmv") +
           "' writes the plain movie inside\n"},
      {text, "Glyphreel: Only CMV and CCMV files supported!\n"},
      {folder_.Path("none.cmv"), "Glyphreel: Couldn't open '" + folder_.Path("none.cmv") + "'\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    const CommandResult result = RunGlyphreel({"info", c.path});
    EXPECT_EQ(result.exit_code, 1);
    // The whole of standard error is compared, so an added prefix or an extra line fails.
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(Command, UnwrapTurnsARefusedMovieIntoOneThePluginReads) {
  const mw::Bytes plain = mw::WriteCcmv(kColumns, kRows, TestFrames(kColumns, kRows, 3));
  const std::string wrapped = folder_.Path("wrapped.ccmv"), unwrapped = folder_.Path("plain.ccmv");
  mw::WriteFile(wrapped, Wrapped(plain));
  const CommandResult refused =
      RunGlyphreel({"render", wrapped, "--tileset", tileset_, "--colors", colors_, "--framemd5"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err.rfind("Glyphreel: CCMVs from the Reelcutter", 0), 0u) << refused.err;

  const CommandResult result = RunGlyphreel({"unwrap", wrapped, unwrapped});
  EXPECT_SUCCESS(result);
  // Unwrapping must give back the movie byte for byte, not merely one that plays.
  EXPECT_TRUE(ReadFile(unwrapped) == std::string(plain.begin(), plain.end()));
  EXPECT_SUCCESS(RunGlyphreel(
      {"render", unwrapped, "--tileset", tileset_, "--colors", colors_, "--framemd5"}));

  // A movie that is already plain is refused, and the refusal must not leave a target file behind.
  const CommandResult again = RunGlyphreel({"unwrap", unwrapped, folder_.Path("again.ccmv")});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("is not a zlib-wrapped movie"), std::string::npos) << again.err;
  EXPECT_FALSE(Exists(folder_.Path("again.ccmv")));
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  // 2 where the arguments are wrong in themselves or do not fit the movie, 1 where a file, folder
  // or plug-in fails in use.
  int exit_code;
  const char* message;  // a part of standard error
};

TEST_F(Command, ReportsErrorsAndLeavesNoOutput) {
  // A plain file standing where the output pattern needs a folder. The temporary stream closes at
  // the end of this statement, so the file is complete before any command runs.
  std::ofstream(folder_.Path("a-file")) << "not a folder";
  // The range and crop cases overstep by exactly one: frames run from 0 to 11, and a crop of 3
  // columns from column 4 needs column 6 of 0 to 5.
  const std::vector<ErrorCase> kCases = {
      {"bad pattern", {"-o", Out("%s.png")}, 2, "may hold only one %d-style number"},
      {"no number", {"-o", Out("frame.png")}, 2, "needs a frame number"},
      {"unknown output", {"-o", Out("x.avi")}, 2, "don't know how to write"},
      {"frames past the end", {"-o", "-", "--frames", "5-12"}, 2, "the movie has 12 frames"},
      {"crop past the edge",
       {"-o", "-", "--crop", "4,0,3,1"},
       2,
       "reaches outside the movie's 6x4 cells"},
      {"folder is a file", {"-o", folder_.Path("a-file/%d.png")}, 1, "cannot write '"},
      {"plug-in missing",
       {"-o", "-", "--plugin", folder_.Path("none.so")},
       1,
       "LoadPlugin: unable to load"},
      {"tileset missing",
       {"-o", "-", "--tileset", folder_.Path("none.png")},
       1,
       "cannot load the tileset"},
  };
  for (const ErrorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandResult result = Render(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // The command's own errors start with its lower-case name, unlike the plug-in's messages,
    // which are passed on unchanged.
    EXPECT_EQ(result.err.rfind("glyphreel: ", 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FilesIn(folder_.Path("out")), 0u);
  }
}

// Without a game folder the plug-in looks in its default one; its message comes first, as it is.
TEST_F(Command, PluginMessagesComeAsTheyAreWithOurHintAfter) {
  const CommandResult result = RunGlyphreel({"render", movie_, "-o", "-"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err.rfind("Glyphreel: Invalid 'DFdir'!\nglyphreel: give the game folder", 0), 0u)
      << result.err;
}

TEST_F(Command, ABrokenPipeIsAnErrorNotACrash) {
  CommandSetup setup;
  setup.close_output_after = 100;
  // Enlarged 16 times, a frame is 384 x 256 x 4 = 393216 bytes, more than a pipe usually buffers,
  // so the command is still writing when the reader goes away.
  const CommandResult result = Render({"-o", "-", "--scale", "16"}, setup);
  // By default SIGPIPE kills a process that writes to a closed pipe; no signal and a real exit
  // code show that the write error was handled instead.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("cannot write the frames to standard output"), std::string::npos)
      << result.err;
}

// A render stopped by a signal removes the frames it wrote, and the folder it made for them,
// and says so by its exit status.
TEST_F(Command, AnInterruptedRenderRemovesItsFiles) {
  // 3000 frames, enlarged and drawn on one thread, give the signal time to arrive while the render
  // is still at work.
  mw::WriteFile(movie_, mw::WriteCmv(kColumns, kRows, TestFrames(kColumns, kRows, 3000)));
  RunningCommand running({"render", movie_, "--tileset", tileset_, "--colors", colors_, "--scale",
                          "16", "--threads", "1", "-o", Out("made/%05d.png")},
                         folder_.Path("log.txt"));
  // The wait is bounded, so a render that never writes the awaited frame ends in failed checks and
  // not in a hung test.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Exists(Out("made/00010.png")) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  running.Signal(SIGTERM);
  const CommandResult result = running.Wait();
  // The command exits by itself with the status a shell would report for the signal; had the
  // signal killed it, exit_code would be -1.
  EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.err;
  EXPECT_NE(result.err.find("glyphreel: interrupted"), std::string::npos) << result.err;
  EXPECT_EQ(FilesIn(folder_.Path("out")), 0u);
}

TEST_F(Command, HelpForEachCommand) {
  for (const char* command : {"render", "info", "unwrap", "repair", "text", "find", "play"}) {
    SCOPED_TRACE(command);
    const CommandResult result = RunGlyphreel({command, "--help"});
    EXPECT_SUCCESS(result);
    EXPECT_EQ(result.out.rfind(std::string("usage: glyphreel ") + command, 0), 0u);
  }
  // No command at all is a usage error with status 2, unlike help that was asked for.
  const CommandResult none = RunGlyphreel({});
  EXPECT_EQ(none.exit_code, 2);
  const CommandResult unknown = RunGlyphreel({"watch"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("unknown command 'watch'"), std::string::npos);
}

}  // namespace
}  // namespace glyphreel::cli
