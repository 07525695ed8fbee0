// Videos of movies whose frames repeat: one picture per run of equal frames, each shown from its
// run's start for as long as the run lasts, at the clip's rate or at --fps. Skipped without
// ffmpeg.
#include <algorithm>
#include <csignal>
#include <sstream>
#include <thread>

#include "command_fixture.h"

namespace glyphreel::cli {
namespace {

// Runs of equal frames: 20 frames of 4/100 s, 6 runs.
const int kRunLengths[] = {3, 1, 5, 2, 4, 5};
constexpr int kRunFrames = 20;
constexpr double kFrameSeconds = 0.04;

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> numbers;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line != "N/A") numbers.push_back(std::stod(line));
  }
  return numbers;
}

// The start time and the duration of each packet of the video stream, in seconds.
std::vector<double> PacketField(const std::string& path, const char* field) {
  return Numbers(ToolOutput("ffprobe -v error -select_streams v:0 -show_entries packet=" +
                            std::string(field) + " -of csv=p=0 '" + path + "'"));
}

// The video's pictures as BGRA, each at its own time (no frames made up to fill a rate).
Bytes Decoded(const std::string& path) {
  const std::string text = ToolOutput("ffmpeg -v error -i '" + path +
                                      "' -fps_mode passthrough -f rawvideo -pix_fmt bgra -");
  return Bytes(text.begin(), text.end());
}

class Encode : public Command {
 protected:
  void SetUp() override {
    if (!HasFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    Command::SetUp();
    const std::vector<mw::Frame> distinct = TestFrames(kColumns, kRows, 6);
    std::vector<mw::Frame> frames;
    for (size_t run = 0; run < std::size(kRunLengths); ++run) {
      run_starts_.push_back(static_cast<int>(frames.size()));
      for (int i = 0; i < kRunLengths[run]; ++i) frames.push_back(distinct[run]);
    }
    runs_movie_ = folder_.Path("runs.cmv");
    mw::CmvOptions options;
    options.delay = 4;
    options.frames_per_chunk = {7, 13};
    mw::WriteFile(runs_movie_, mw::WriteCmv(kColumns, kRows, frames, options));
  }

  CommandResult RenderRuns(std::vector<std::string> args) {
    std::vector<std::string> all = {"render",   runs_movie_, "--tileset", tileset_,
                                    "--colors", colors_,     "-q"};
    all.insert(all.end(), args.begin(), args.end());
    return RunGlyphreel(all);
  }

  // The pixels of the decoded pictures, enlarged `enlarge` times, whose colour is nearer
  // another colour of the palette than that of the clip's pixel at each run start.
  int WrongColoursOfRunStarts(const Bytes& decoded, int enlarge) {
    ReferenceClip clip(runs_movie_, tileset_, colors_);
    const size_t picture = size_t{4} * kWidth * kHeight * enlarge * enlarge;
    EXPECT_EQ(decoded.size(), picture * run_starts_.size());
    if (decoded.size() != picture * run_starts_.size()) return -1;
    int wrong = 0;
    for (size_t p = 0; p < run_starts_.size(); ++p) {
      const Bytes frame = clip.Frame(run_starts_[p]);
      const uint8_t* out = decoded.data() + p * picture;
      for (int y = 0; y < kHeight * enlarge; ++y) {
        for (int x = 0; x < kWidth * enlarge; ++x) {
          const uint8_t* want = &frame[4 * (size_t(y / enlarge) * kWidth + x / enlarge)];
          const uint8_t* got = &out[4 * (size_t(y) * kWidth * enlarge + x)];
          if (Nearest(got) != Nearest(want)) ++wrong;
        }
      }
    }
    return wrong;
  }

  static int Nearest(const uint8_t* bgra) {
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 16; ++i) {
      const long db = long(kTestPalette[i] & 0xFF) - bgra[0];
      const long dg = long(kTestPalette[i] >> 8 & 0xFF) - bgra[1];
      const long dr = long(kTestPalette[i] >> 16 & 0xFF) - bgra[2];
      const long distance = db * db + dg * dg + dr * dr;
      if (best_distance < 0 || distance < best_distance) {
        best = i;
        best_distance = distance;
      }
    }
    return best;
  }

  std::string runs_movie_;
  std::vector<int> run_starts_;
};

// One picture per run, starting at the run's start and lasting to the next; the built-in
// encoder and the ffmpeg program alike, and the runs told for a plug-in's clip as well.
TEST_F(Encode, EachRunOfEqualFramesIsOnePictureAtItsStartTime) {
  const std::vector<std::vector<std::string>> kCases = {
      {"-o", "a.mp4"},
      {"-o", "b.mkv"},
      {"-o", "c.webm"},
      {"-o", "d.mp4", "--ffmpeg", "ffmpeg"},
      {"-o", "e.webm", "--ffmpeg", "ffmpeg"},
      {"-o", "f.mp4", "--plugin", GLYPHREEL_PLUGIN_FILE}};
  for (std::vector<std::string> args : kCases) {
    SCOPED_TRACE(args[1]);
    args[1] = Out(args[1]);
    EXPECT_SUCCESS(RenderRuns(args));
    const std::vector<double> starts = PacketField(args[1], "pts_time");
    ASSERT_EQ(starts.size(), run_starts_.size());
    for (size_t i = 0; i < starts.size(); ++i) {
      EXPECT_NEAR(starts[i], run_starts_[i] * kFrameSeconds, 0.001) << "picture " << i;
    }
    const double duration = std::stod(
        ToolOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + args[1] + "'"));
    EXPECT_NEAR(duration, kRunFrames * kFrameSeconds, 0.0011);
  }
}

// 4:2:0 shares one colour sample among 2 x 2 pixels; enlarged twice, each of those blocks is
// one pixel of the clip, so every one-pixel stroke keeps its colour.
TEST_F(Encode, TheDefaultMp4PlaysEverywhereAndKeepsEveryPixelsColour) {
  for (const char* ffmpeg : {"", "ffmpeg"}) {
    SCOPED_TRACE(ffmpeg);
    const std::string path = Out(std::string("shared") + ffmpeg + ".mp4");
    std::vector<std::string> args = {"-o", path, "--quality", "10"};
    if (*ffmpeg) args.insert(args.end(), {"--ffmpeg", ffmpeg});
    EXPECT_SUCCESS(RenderRuns(args));
    const std::string probed = ToolOutput(
        "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,profile,pix_fmt,"
        "width,height -of default=nw=1 '" +
        path + "'");
    EXPECT_NE(probed.find("codec_name=h264"), std::string::npos) << probed;
    EXPECT_NE(probed.find("pix_fmt=yuv420p"), std::string::npos) << probed;
    EXPECT_NE(probed.find("profile=High\n"), std::string::npos) << probed;
    EXPECT_NE(probed.find("width=" + std::to_string(2 * kWidth)), std::string::npos) << probed;
    EXPECT_NE(probed.find("height=" + std::to_string(2 * kHeight)), std::string::npos) << probed;
    EXPECT_EQ(WrongColoursOfRunStarts(Decoded(path), 2), 0);
  }
  // At the picture's own size the same 4:2:0 blurs the colours of one-pixel strokes.
  const std::string own = Out("own-size.mp4");
  EXPECT_SUCCESS(RenderRuns({"-o", own, "--quality", "10", "--width", std::to_string(kWidth)}));
  EXPECT_GT(WrongColoursOfRunStarts(Decoded(own), 1), 0);
}

// A GIF's palette is exact: its pictures are the clip's frames at the run starts, and its
// delays add up to the movie's duration.
TEST_F(Encode, GifDelaysAddUpToTheMovie) {
  const std::string path = Out("runs.gif");
  EXPECT_SUCCESS(RenderRuns({"-o", path}));
  const std::vector<double> delays = PacketField(path, "duration_time");
  ASSERT_EQ(delays.size(), run_starts_.size());
  double sum = 0;
  for (size_t i = 0; i < delays.size(); ++i) {
    sum += delays[i];
    const int next = i + 1 < run_starts_.size() ? run_starts_[i + 1] : kRunFrames;
    EXPECT_NEAR(delays[i], (next - run_starts_[i]) * kFrameSeconds, 0.001) << "picture " << i;
  }
  EXPECT_NEAR(sum, kRunFrames * kFrameSeconds, 0.001);
  ReferenceClip clip(runs_movie_, tileset_, colors_);
  const Bytes decoded = Decoded(path);
  const size_t picture = size_t{4} * kWidth * kHeight;
  ASSERT_EQ(decoded.size(), picture * run_starts_.size());
  for (size_t p = 0; p < run_starts_.size(); ++p) {
    EXPECT_EQ(Md5Hex(decoded.data() + p * picture, picture), Md5Of(clip.Frame(run_starts_[p])))
        << "picture " << p;
  }
}

// --fps 30 over 0.8 s: 24 ticks, each showing the frame current at its time; ticks that show
// one run again merge into its picture.
TEST_F(Encode, FpsShowsTheFrameCurrentAtEachTick) {
  const std::string path = Out("thirty.mp4");
  EXPECT_SUCCESS(RenderRuns({"--fps", "30", "-o", path}));
  std::vector<double> expected;
  int last_run = -1;
  for (int tick = 0; tick < 24; ++tick) {
    const int frame = tick * 25 / 30;
    int run = 0;
    while (run + 1 < int(run_starts_.size()) && run_starts_[run + 1] <= frame) ++run;
    if (run != last_run) expected.push_back(tick / 30.0);
    last_run = run;
  }
  const std::vector<double> starts = PacketField(path, "pts_time");
  ASSERT_EQ(starts.size(), expected.size());
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], expected[i], 0.001);
  const std::string rate = ToolOutput(
      "ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" +
      path + "'");
  EXPECT_EQ(rate, "30/1\n");
}

// A 100 fps movie makes a GIF of 50 fps, whose delays browsers show as they are.
TEST_F(Encode, FastMoviesMakeGifsAtARateTheirPlayersKeep) {
  const std::string fast = folder_.Path("fast.cmv");
  mw::CmvOptions options;
  options.delay = 1;
  mw::WriteFile(fast, mw::WriteCmv(kColumns, kRows, TestFrames(kColumns, kRows, 10), options));
  const std::string path = Out("fast.gif");
  const CommandResult result =
      RunGlyphreel({"render", fast, "--tileset", tileset_, "--colors", colors_, "-o", path});
  EXPECT_SUCCESS(result);
  EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
  const std::vector<double> delays = PacketField(path, "duration_time");
  ASSERT_EQ(delays.size(), 5u);
  for (double delay : delays) EXPECT_NEAR(delay, 0.02, 0.001);
}

// 1000 pictures on 8 threads encode as 4 segments, joined into one stream whose times run on.
TEST_F(Encode, SegmentsJoinIntoOneStream) {
  const std::string many = folder_.Path("many.cmv");
  mw::CmvOptions options;
  options.delay = 1;
  mw::WriteFile(many, mw::WriteCmv(kColumns, kRows, TestFrames(kColumns, kRows, 1000), options));
  for (const char* name : {"joined.mp4", "joined.webm"}) {
    SCOPED_TRACE(name);
    const std::string path = Out(name);
    EXPECT_SUCCESS(RunGlyphreel({"render", many, "--tileset", tileset_, "--colors", colors_, "-q",
                                 "--threads", "8", "-o", path}));
    const std::vector<double> starts = PacketField(path, "pts_time");
    ASSERT_EQ(starts.size(), 1000u);
    for (size_t i = 0; i < starts.size(); ++i) {
      ASSERT_NEAR(starts[i], 0.01 * i, 0.001) << "picture " << i;
    }
    EXPECT_EQ(Decoded(path).size(), size_t{4} * 4 * kWidth * kHeight * 1000);
  }
}

// A movie of 300 frames that all differ, 3 s long: far over 100 KiB at the default quality.
TEST_F(Encode, MaxSizeKeepsTheVideoUnderItsLimit) {
  const std::string busy = folder_.Path("busy.cmv");
  mw::CmvOptions options;
  options.delay = 1;
  mw::WriteFile(busy, mw::WriteCmv(40, 30, TestFrames(40, 30, 300), options));
  for (const char* ffmpeg : {"", "ffmpeg"}) {
    SCOPED_TRACE(ffmpeg);
    const std::string path = Out(std::string("small") + ffmpeg + ".mp4");
    std::vector<std::string> args = {"render",   busy,    "--tileset", tileset_,
                                     "--colors", colors_, "-q",        "--max-size",
                                     "100k",     "-o",    path};
    if (*ffmpeg) args.insert(args.end(), {"--ffmpeg", ffmpeg});
    EXPECT_SUCCESS(RunGlyphreel(args));
    ASSERT_TRUE(Exists(path));
    EXPECT_LE(std::filesystem::file_size(path), 100u * 1024);
    EXPECT_GT(std::filesystem::file_size(path), 40u * 1024);  // not a needless waste of quality
    EXPECT_EQ(PacketField(path, "pts_time").size(), 300u);
  }
  EXPECT_EQ(FilesIn(folder_.Path("out")), 2u);
}

// Whether any process's command line names `text`.
bool AnyProcessNames(const std::string& text) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = ReadFile(entry.path().string() + "/cmdline");
    if (command.find(text) != std::string::npos) return true;
  }
  return false;
}

// The pictures of a video as decoded, each "start duration digest", from ffmpeg's framemd5.
std::string DecodedPictures(const std::string& path) {
  return ToolOutput("ffmpeg -v error -i '" + path +
                    "' -fps_mode passthrough -f framemd5 - | grep -v '^#' | cut -d, -f2,3,6");
}

// 1000 pictures, most lasting one or two frames; the last picture of each quarter (where a
// render on 8 threads is cut into segments) and of the movie lasts 5, so a run of repeats
// stands across every join and at the end.
class Segments : public Encode {
 protected:
  void SetUp() override {
    Encode::SetUp();
    if (IsSkipped()) return;
    const std::vector<mw::Frame> distinct = TestFrames(kColumns, kRows, 1000);
    std::vector<mw::Frame> frames;
    for (int picture = 0; picture < 1000; ++picture) {
      const int length = (picture + 1) % 250 == 0 ? 5 : 1 + picture % 2;
      for (int i = 0; i < length; ++i) frames.push_back(distinct[picture]);
    }
    frame_count_ = static_cast<int>(frames.size());
    quarters_ = folder_.Path("quarters.cmv");
    mw::CmvOptions options;
    options.delay = 1;
    mw::WriteFile(quarters_, mw::WriteCmv(kColumns, kRows, frames, options));
    // Each ffmpeg the command starts, logged with its output, before the real one runs.
    ffmpeg_ = folder_.Path("logging-ffmpeg");
    std::ofstream(ffmpeg_) << "#!/bin/sh\n"
                              "for last; do :; done\n"
                              "echo \"$last\" >>'"
                           << folder_.Path("ffmpeg.log")
                           << "'\n"
                              "case \"$last\" in *.part2) if [ -n \"$FAIL_SECOND\" ]; then "
                              "cat >/dev/null; echo 'disk full' >&2; exit 3; fi;; esac\n"
                              "exec ffmpeg \"$@\"\n";
    std::filesystem::permissions(ffmpeg_, std::filesystem::perms::owner_all);
  }

  CommandResult RenderQuarters(const std::string& path, bool program,
                               const CommandSetup& setup = {}, bool quiet = true) {
    std::vector<std::string> args = {"render", quarters_,   "--tileset", tileset_, "--colors",
                                     colors_,  "--threads", "8",         "-o",     path};
    if (quiet) args.push_back("-q");
    if (program) args.insert(args.end(), {"--ffmpeg", ffmpeg_});
    return RunGlyphreel(args, setup);
  }

  std::string quarters_, ffmpeg_;
  int frame_count_ = 0;
};

// Through ffmpeg programs, four segments joined, the video is the built-in encoder's: the same
// pictures at the same times for the same lengths, the runs across the joins and the closing
// one included.
TEST_F(Segments, TheProgramsJoinedVideoIsTheBuiltInOne) {
  for (const char* container : {"mp4", "mkv", "webm"}) {
    SCOPED_TRACE(container);
    const std::string builtin = Out(std::string("builtin.") + container);
    const std::string program = Out(std::string("program.") + container);
    EXPECT_SUCCESS(RenderQuarters(builtin, false));
    std::remove(folder_.Path("ffmpeg.log").c_str());
    EXPECT_SUCCESS(RenderQuarters(program, true));
    // Four encoders, then the join into the video's own name.
    const std::string log = ReadFile(folder_.Path("ffmpeg.log"));
    for (int i = 1; i <= 4; ++i) {
      EXPECT_NE(log.find("file:" + program + ".partial.part" + std::to_string(i) + "\n"),
                std::string::npos)
          << log;
    }
    EXPECT_NE(log.find("file:" + program + ".partial\n"), std::string::npos) << log;
    const std::string pictures = DecodedPictures(builtin);
    EXPECT_EQ(std::count(pictures.begin(), pictures.end(), '\n'), 1000);
    EXPECT_EQ(DecodedPictures(program), pictures);
    EXPECT_EQ(ToolOutput("ffprobe -v error -show_entries packet=pts_time,duration_time -of csv "
                         "'" +
                         program + "'"),
              ToolOutput("ffprobe -v error -show_entries packet=pts_time,duration_time -of csv "
                         "'" +
                         builtin + "'"));
    const std::string duration =
        ToolOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + program + "'");
    EXPECT_NEAR(std::stod(duration), frame_count_ * 0.01, 0.0005);
  }
  EXPECT_EQ(FilesIn(folder_.Path("out")), 6u);
}

// A name that breaks a line cannot stand in the join's list: one ffmpeg writes that video.
TEST_F(Segments, ANameWithALineBreakTakesOneEncoder) {
  const std::string path = Out("two\nlines.mp4");
  EXPECT_SUCCESS(RenderQuarters(path, true));
  EXPECT_EQ(PacketField(path, "pts_time").size(), 1000u);
  const std::string log = ReadFile(folder_.Path("ffmpeg.log"));
  EXPECT_EQ(log.find(".partial.part"), std::string::npos) << log;
  EXPECT_EQ(FilesIn(folder_.Path("out")), 1u);
}

// One of the encoders failing is named with its part of the movie; the others are stopped and
// nothing of the video stays.
TEST_F(Segments, AFailingEncoderIsNamedAndNothingStays) {
  CommandSetup setup;
  setup.environment["FAIL_SECOND"] = "1";
  const std::string path = Out("failed.mp4");
  const CommandResult result = RenderQuarters(path, true, setup);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("glyphreel: ffmpeg failed on segment 2 of 4 (movie frames "),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("(ffmpeg exit status 3):\ndisk full"), std::string::npos) << result.err;
  EXPECT_EQ(FilesIn(folder_.Path("out")), 0u);
  EXPECT_FALSE(AnyProcessNames(path));
}

// Stopped while several segments encode, a render leaves neither a file nor a process behind.
TEST_F(Encode, InterruptedWithSeveralEncodersAtWorkLeavesNothing) {
  const std::string long_movie = folder_.Path("long.cmv");
  mw::CmvOptions options;
  options.delay = 1;
  mw::WriteFile(long_movie, mw::WriteCmv(40, 30, TestFrames(40, 30, 3000), options));
  for (const char* ffmpeg : {"", "ffmpeg"}) {
    SCOPED_TRACE(ffmpeg);
    std::vector<std::string> args = {"render", long_movie,  "--tileset", tileset_, "--colors",
                                     colors_,  "--threads", "4",         "-o",     Out("long.mp4")};
    if (*ffmpeg) args.insert(args.end(), {"--ffmpeg", ffmpeg});
    RunningCommand running(args, folder_.Path("log.txt"));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The first file written: the video itself, or the first segment of one.
    while (FilesIn(folder_.Path("out")) == 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    running.Signal(SIGINT);
    const CommandResult result = running.Wait();
    EXPECT_EQ(result.exit_code, 128 + SIGINT) << result.err;
    EXPECT_NE(result.err.find("glyphreel: interrupted"), std::string::npos) << result.err;
    EXPECT_EQ(FilesIn(folder_.Path("out")), 0u);
    EXPECT_FALSE(AnyProcessNames(Out("long.mp4")));
  }
}

}  // namespace
}  // namespace glyphreel::cli
