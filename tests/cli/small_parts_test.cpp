// The command's smaller pieces: ffmpeg's input options, the error tail, the progress line.
#include <gtest/gtest.h>

#include <algorithm>

#include "command/refusal_hints.h"
#include "encoding/ffmpeg_command.h"
#include "encoding/ffmpeg_segments.h"
#include "platform/error_tail.h"
#include "terminal/progress_bar.h"
#include "terminal/replace_prompt.h"
#include "terminal/summary.h"

namespace glyphreel::cli {
namespace {

TEST(FfmpegCommand, DescribesRawFramesExactly) {
  EXPECT_EQ(JoinArguments(RawInputArguments({640, 300, 100, 3})),
            "-f rawvideo -pix_fmt bgra -video_size 640x300 -framerate 100/3 -i -");
}

// Odd sides are padded to even ones, and the output path is never read as an option or a
// protocol.
TEST(FfmpegCommand, PadsOddSidesAndProtectsTheOutputName) {
  const VideoSettings exact = ChooseVideoSettings(VideoContainer::kMp4, 17, 10, 1, 8, true);
  const auto command = EncodeCommand("ffmpeg", exact, {17, 10, 25, 1}, "-x:y.mp4");
  const std::string line = JoinArguments(command);
  EXPECT_NE(line.find("pad=18:10"), std::string::npos) << line;
  EXPECT_NE(line.find("yuv444p"), std::string::npos) << line;
  EXPECT_EQ(line.find("mpdecimate"), std::string::npos) << line;
  EXPECT_EQ(command.back(), "file:-x:y.mp4");
  const VideoSettings mkv = ChooseVideoSettings(VideoContainer::kMkv, 16, 10, 1, 8, false);
  const std::string even = JoinArguments(EncodeCommand("ffmpeg", mkv, {16, 10, 25, 1}, "a.mkv"));
  EXPECT_EQ(even.find("pad="), std::string::npos) << even;
  // The shared default: enlarged twice by repeating pixels, 4:2:0, each picture sent once and
  // given its start tick, the last one its length.
  const VideoSettings shared = ChooseVideoSettings(VideoContainer::kMp4, 17, 10, 1, 8, false);
  EncodeTiming timing;
  timing.starts = StartTicksExpression({0, 3, 4, 20});
  timing.last = RepeatedTicks{4, 20, 25};
  const std::string enlarged =
      JoinArguments(EncodeCommand("ffmpeg", shared, {17, 10, 25, 1}, "a.mp4", timing));
  EXPECT_NE(enlarged.find("-vf setpts=if(lt(N\\,1)\\,N\\,if(lt(N\\,3)\\,N+2\\,N+17)),"
                          "scale=34:20:flags=neighbor"),
            std::string::npos)
      << enlarged;
  EXPECT_EQ(enlarged.find("mpdecimate"), std::string::npos) << enlarged;
  EXPECT_NE(enlarged.find("format=yuv420p"), std::string::npos) << enlarged;
  EXPECT_NE(enlarged.find("-fps_mode vfr -enc_time_base 1/25"), std::string::npos) << enlarged;
  EXPECT_NE(enlarged.find("setts=duration=if(eq(N\\,3)\\,PTS*5/20\\,DURATION)"), std::string::npos)
      << enlarged;
  EXPECT_NE(enlarged.find("-movflags +faststart -f mp4"), std::string::npos) << enlarged;
  EXPECT_EQ(enlarged.find("pad="), std::string::npos) << enlarged;
  // A segment of a longer video: its own threads, no index moved, its length left to the join.
  timing.last.reset();
  timing.part = true;
  timing.threads = 2;
  const std::string part =
      JoinArguments(EncodeCommand("ffmpeg", shared, {17, 10, 25, 1}, "a.mp4.part1", timing));
  EXPECT_NE(part.find("-c:v libx264 -threads 2 "), std::string::npos) << part;
  EXPECT_EQ(part.find("faststart"), std::string::npos) << part;
  EXPECT_EQ(part.find("setts"), std::string::npos) << part;
}

// Pictures that follow one a tick share one term; the terms are found by halves.
TEST(FfmpegCommand, StartTicksMakeOneTermPerStretch) {
  EXPECT_EQ(StartTicksExpression({0}), "N");
  EXPECT_EQ(StartTicksExpression({0, 1, 2, 3}), "N");
  EXPECT_EQ(StartTicksExpression({0, 1, 5, 6, 7}), "if(lt(N\\,2)\\,N\\,N+3)");
  EXPECT_EQ(StartTickTerms({0, 1, 5, 6, 7, 9}, 0, 6), 3u);
  EXPECT_EQ(StartTickTerms({0, 1, 5, 6, 7, 9}, 3, 2), 1u);
  // A long movie of stretches stays short, and nests only as deep as its halves.
  std::vector<int64_t> starts;
  for (int64_t i = 0; i < 1000; ++i) starts.push_back(i + (i / 10) * 5);
  const std::string expression = StartTicksExpression(starts);
  EXPECT_LT(expression.size(), 100u * 30);
  size_t depth = 0, deepest = 0;
  for (char c : expression) {
    if (c == '(') deepest = std::max(deepest, ++depth);
    if (c == ')') --depth;
  }
  EXPECT_LE(deepest, 2u * 7 + 1);
}

// Each segment file lasts exactly from its first start to the next segment's, rounded to the
// microsecond without the roundings adding up; a quote in a path is escaped.
TEST(FfmpegCommand, ConcatListGivesEverySegmentItsExactLength) {
  EXPECT_EQ(ConcatList({"/v/a", "/v/it's"}, {0, 7, 10}, {8, 8, 30000, 1001}),
            "ffconcat version 1.0\n"
            "file 'file:/v/a'\nduration 0.233567\n"
            "file 'file:/v/it'\\''s'\nduration 0.100100\n");
  const VideoSettings webm = ChooseVideoSettings(VideoContainer::kWebm, 16, 10, 2, 8, false);
  const std::string join =
      JoinArguments(JoinCommand("ffmpeg", webm, "l.txt", "o.webm", RepeatedTicks{9, 30, 31}));
  EXPECT_EQ(join,
            "ffmpeg -hide_banner -nostats -nostdin -loglevel error -f concat -safe 0 -i file:l.txt "
            "-map 0:v:0 -c copy -bsf:v setts=duration=if(eq(N\\,8)\\,PTS*1/30\\,DURATION) "
            "-f webm -y file:o.webm");
}

// Segments as the built-in encoder cuts them, each cut again where its start times would make a
// command line longer than Windows passes; together they hold every picture once, in order.
TEST(FfmpegSegments, CutWhereTheStartTimesWouldGrowTooLong) {
  std::vector<int64_t> apart, following;
  for (int64_t i = 0; i < 1000; ++i) {
    apart.push_back(2 * i);  // a term each
    following.push_back(i);  // one term in all
  }
  struct Case {
    const std::vector<int64_t>* starts;
    int count;
    std::vector<size_t> firsts;
  };
  for (const Case& c : {Case{&apart, 2, {0, 250, 500, 750}}, Case{&following, 3, {0, 333, 666}},
                        Case{&apart, 1, {0, 333, 666}}}) {
    const std::vector<FfmpegSegment> segments = CutSegments(*c.starts, c.count, 400);
    ASSERT_EQ(segments.size(), c.firsts.size());
    for (size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].first, c.firsts[i]);
      EXPECT_EQ(segments[i].end, i + 1 < segments.size() ? c.firsts[i + 1] : 1000u);
    }
  }
  // 400 terms of start ticks as large as a month at 100 fps stay far within 32767 characters.
  std::vector<int64_t> late;
  for (int64_t i = 0; i < 400; ++i) late.push_back(260000000 + 3 * i);
  EXPECT_LT(StartTicksExpression(late).size(), 16000u);
}

// A single picture that lasts is sent again at its last tick, so its length can be told.
TEST(FfmpegSegments, ALastingSinglePictureIsSentTwice) {
  RenderPlan plan;
  plan.frames = {7};
  plan.ticks = {0};
  plan.end_tick = 5;
  const SentPictures sent = PicturesToSend(plan);
  EXPECT_EQ(sent.pictures, (std::vector<size_t>{0, 0}));
  EXPECT_EQ(sent.starts, (std::vector<int64_t>{0, 4}));
  EXPECT_EQ(sent.end, 5);
  plan.end_tick = 1;
  EXPECT_EQ(PicturesToSend(plan).starts, (std::vector<int64_t>{0}));
}

struct SettingsCase {
  VideoContainer container;
  int width, height, scale;
  bool exact;
  int enlarge, encoded_width, encoded_height;
  const char* pixel_format;
};

// Odd scales are doubled within the largest picture hardware decoders take; even ones already
// keep every pixel a block of its own.
TEST(VideoSettings, EnlargeTwiceWhere420WouldBlurStrokes) {
  const SettingsCase kCases[] = {
      {VideoContainer::kMp4, 640, 300, 1, false, 2, 1280, 600, "yuv420p"},
      {VideoContainer::kWebm, 9, 3, 3, false, 2, 18, 6, "yuv420p"},
      {VideoContainer::kMp4, 1280, 400, 2, false, 1, 1280, 400, "yuv420p"},
      {VideoContainer::kMp4, 2049, 300, 1, false, 1, 2050, 300, "yuv420p"},  // too wide
      {VideoContainer::kMp4, 2048, 1152, 1, false, 2, 4096, 2304, "yuv420p"},
      {VideoContainer::kMp4, 641, 301, 1, true, 1, 642, 302, "yuv444p"},
      {VideoContainer::kMkv, 640, 300, 1, false, 1, 640, 300, "yuv444p"},
  };
  for (const SettingsCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const VideoSettings s =
        ChooseVideoSettings(c.container, c.width, c.height, c.scale, 8, c.exact);
    EXPECT_EQ(s.enlarge, c.enlarge);
    EXPECT_EQ(s.encoded_width, c.encoded_width);
    EXPECT_EQ(s.encoded_height, c.encoded_height);
    EXPECT_STREQ(s.PixelFormat(), c.pixel_format);
  }
  // Quality 8 is the long-standing default; the scale runs both ways from it.
  EXPECT_EQ(ChooseVideoSettings(VideoContainer::kMp4, 8, 8, 1, 8, false).crf, 16);
  EXPECT_EQ(ChooseVideoSettings(VideoContainer::kWebm, 8, 8, 1, 8, false).crf, 24);
  EXPECT_LT(ChooseVideoSettings(VideoContainer::kMp4, 8, 8, 1, 10, false).crf, 16);
  EXPECT_GT(ChooseVideoSettings(VideoContainer::kMp4, 8, 8, 1, 1, false).crf, 30);
}

TEST(FfmpegCommand, GifPassesKeepEveryColourExact) {
  const VideoSettings gif = ChooseVideoSettings(VideoContainer::kGif, 8, 8, 1, 8, false);
  const std::string first = JoinArguments(GifPaletteCommand("ffmpeg", gif, {8, 8, 50, 1}, "p.png"));
  EXPECT_NE(first.find("stats_mode=full"), std::string::npos);
  EXPECT_NE(first.find("reserve_transparent=0"), std::string::npos);
  // Each picture comes once with its start tick, and the last lasts to the end: 3 ticks of 2
  // hundredths from tick 5.
  const GifTiming timing{StartTicksExpression({0, 5}), 2, 5, 8};
  const std::string second =
      JoinArguments(GifEncodeCommand("ffmpeg", gif, {8, 8, 50, 1}, "p.png", "o.gif", timing));
  EXPECT_NE(second.find("-lavfi [0:v]setpts=if(lt(N\\,1)\\,N\\,N+4),null[shown];[shown][1:v]"
                        "paletteuse=dither=none -fps_mode vfr -enc_time_base 1/50"),
            std::string::npos)
      << second;
  EXPECT_NE(second.find("setts=duration=if(eq(N\\,1)\\,PTS*3/5\\,DURATION)"), std::string::npos);
  EXPECT_NE(second.find("-final_delay 6 "), std::string::npos);
  EXPECT_EQ(second.find("mpdecimate"), std::string::npos);
  // A graph too long for a command line is read from a file instead; a single picture starting
  // at 0 takes no length of its own, only the final delay.
  const std::string scripted = JoinArguments(GifEncodeCommand(
      "ffmpeg", gif, {8, 8, 50, 1}, "p.png", "o.gif", GifTiming{"N", 1, 0, 4}, "o.gif.filter"));
  EXPECT_NE(scripted.find("-filter_complex_script file:o.gif.filter -fps_mode vfr"),
            std::string::npos)
      << scripted;
  EXPECT_EQ(scripted.find("-lavfi"), std::string::npos);
  EXPECT_EQ(scripted.find("setts"), std::string::npos);
  EXPECT_NE(scripted.find("-final_delay 8 "), std::string::npos);
  // Without timing each frame on the pipe is one tick.
  EXPECT_EQ(GifEncodeFilter(gif, {8, 8, 50, 1}, std::nullopt),
            "[0:v]null[shown];[shown][1:v]paletteuse=dither=none");
}

TEST(ErrorTail, KeepsTheLastWholeLines) {
  ErrorTail tail(64, 3);
  for (int i = 0; i < 100; ++i) {
    const std::string line = "line " + std::to_string(i) + "\n";
    tail.Append(line.data(), line.size());
  }
  const std::string progress = "frame=1\rframe=2\r\nlast words";
  tail.Append(progress.data(), progress.size());
  EXPECT_EQ(tail.Text(), "frame=1\nframe=2\nlast words");

  ErrorTail short_tail;
  short_tail.Append("only\n\n", 6);
  EXPECT_EQ(short_tail.Text(), "only");
}

TEST(ProgressBar, ShowsDoneOfTotalRateAndTimeLeft) {
  EXPECT_EQ(ProgressBar::Line("png", 50, 200, 2.0),
            "png [######..................] 50/200 frames  25.0 fps  0:06 left");
  EXPECT_EQ(ProgressBar::Line("raw", 0, 10, 0.0),
            "raw [........................] 0/10 frames  0.0 fps  --:-- left");
  EXPECT_EQ(ProgressBar::Line("gif", 10, 7210, 1.0),
            "gif [........................] 10/7210 frames  10.0 fps  12:00 left");
}

// A GIF's two passes share one countdown: half way through the second pass, three quarters of
// the render are done, and the rest takes a third of the time so far.
TEST(ProgressBar, CountsDownOverEveryPass) {
  const ProgressBar::State second = ProgressBar::Measure("gif", 100, 2, 1, 50, 30.0);
  EXPECT_DOUBLE_EQ(second.fraction, 0.75);
  EXPECT_DOUBLE_EQ(second.rate, 5.0);
  EXPECT_DOUBLE_EQ(second.seconds_left, 10.0);
  EXPECT_EQ(ProgressBar::Format(second, 0),
            "gif [##################......] 50/100 frames  5.0 fps  0:10 left");
}

// An encode done again (to fit a size) makes the render a pass longer: the bar stands half way
// when the second encode starts, and news goes on a line of its own above the bar.
TEST(ProgressBar, AnotherPassLengthensTheRender) {
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(out);
  {
    ProgressBar bar("", 10, true, out);
    bar.StartPass("encode");
    bar.Update(10);
    bar.Note("glyphreel: too large; encoding again");
    bar.StartPass("encode");
    bar.Update(5);
    bar.Finish();
  }
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  const std::string blank(std::string("encode [########################] 10/10 frames").size(),
                          ' ');
  EXPECT_NE(text.find("\r" + blank), std::string::npos) << text;
  EXPECT_NE(text.find("\rglyphreel: too large; encoding again\n"), std::string::npos) << text;
  EXPECT_NE(text.find("encode [##################......] 5/10 frames"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 1), "\n");
}

TEST(ProgressBar, FitsTheTerminalsWidth) {
  const ProgressBar::State state = ProgressBar::Measure("colours", 7210, 2, 0, 3605, 100.0);
  const struct {
    int columns;
    const char* line;
  } kWidths[] = {
      {0, "colours [######..................] 3605/7210 frames  36.0 fps  5:00 left"},
      {80, "colours [######..................] 3605/7210 frames  36.0 fps  5:00 left"},
      {60, "colours [##.........] 3605/7210 frames  36.0 fps  5:00 left"},
      {50, "colours [##.........] 3605/7210 frames  5:00 left"},
      {40, "colours [##......] 3605/7210  5:00 left"},
      {30, "colours 3605/7210  5:00 left"},
      {12, "colours 360"},
  };
  for (const auto& w : kWidths) {
    SCOPED_TRACE(w.columns);
    const std::string line = ProgressBar::Format(state, w.columns);
    EXPECT_EQ(line, w.line);
    if (w.columns > 0) {
      EXPECT_LT(line.size(), static_cast<size_t>(w.columns));
    }
  }
}

TEST(Summary, SizesInDecimalUnits) {
  const struct {
    uint64_t bytes;
    const char* text;
  } kSizes[] = {{0, "0 bytes"},         {1, "1 byte"},       {999, "999 bytes"},
                {1000, "1.0 kB"},       {41300, "41.3 kB"},  {999949, "999.9 kB"},
                {999950, "1.0 MB"},     {1000000, "1.0 MB"}, {10485760, "10.5 MB"},
                {1200000000, "1.20 GB"}};
  for (const auto& size : kSizes) EXPECT_EQ(SizeText(size.bytes), size.text) << size.bytes;
  EXPECT_EQ(RenderSummary("'fort.mp4'", 2400000, 18.0, 200),
            "wrote 'fort.mp4': 2.4 MB, 18.00 s, 200 frames");
}

// The answer a user types: only yes replaces; an empty line or the end of input keeps the file.
TEST(ReplacePrompt, OnlyAYesReplaces) {
  const struct {
    const char* typed;
    bool replace;
  } kAnswers[] = {{"y\n", true}, {"Yes\n", true}, {"n\n", false},    {"\n", false},
                  {"", false},   {" y\n", false}, {"maybe\n", false}};
  for (const auto& answer : kAnswers) {
    SCOPED_TRACE(answer.typed);
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(in && out);
    std::fputs(answer.typed, in);
    std::rewind(in);
    EXPECT_EQ(AskToReplace("'x.mp4' exists", in, out), answer.replace);
    std::rewind(out);
    char asked[128] = {};
    ASSERT_TRUE(std::fgets(asked, sizeof asked, out));
    EXPECT_STREQ(asked, std::string(answer.typed).empty()
                            ? "glyphreel: 'x.mp4' exists. Replace? [y/N] \n"
                            : "glyphreel: 'x.mp4' exists. Replace? [y/N] ");
    std::fclose(in);
    std::fclose(out);
  }
}

// The command that helps, with a name for its output beside the movie, written as a shell takes
// it.
TEST(RefusalHints, NameTheCommandThatHelps) {
  const char kCut[] = "Glyphreel: the CMV movie is cut off: the chunk at byte offset 16 ...";
  const struct {
    const char* message;
    const char* movie;
    const char* hint;
  } kCases[] = {
      {kCut, "fort.cmv", "'glyphreel repair fort.cmv fort-repaired.cmv'"},
      {kCut, "rec.d/fort", "'glyphreel repair rec.d/fort rec.d/fort-repaired'"},
      {kCut, "my games/fort.cmv",
       "'glyphreel repair 'my games/fort.cmv' 'my games/fort-repaired.cmv''"},
      {"Glyphreel: the CCMV movie is cut off: 3 frames ...", "a.ccmv",
       "repair a.ccmv a-repaired.ccmv"},
      {"Glyphreel: Couldn't decompress frames! inflate() error -3", "a.cmv", "repair a.cmv"},
      {"Glyphreel: CCMVs from the Reelcutter are currently unsupported! See Glyphreel.txt for "
       "details.",
       "reel.ccmv", "'glyphreel unwrap reel.ccmv reel-unwrapped.ccmv'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.movie);
    const std::string hint = MovieHint(c.message, c.movie);
    EXPECT_EQ(hint.rfind("\nglyphreel: ", 0), 0u) << hint;
    EXPECT_NE(hint.find(c.hint), std::string::npos) << hint;
  }
  EXPECT_EQ(MovieHint("Glyphreel: Only CMV and CCMV files supported!", "a.avi"), "");
  EXPECT_EQ(ShellWord("it's"), "'it'\\''s'");
}

}  // namespace
}  // namespace glyphreel::cli
