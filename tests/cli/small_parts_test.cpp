// The command's smaller pieces: ffmpeg's input options, the error tail, the progress line.
#include <gtest/gtest.h>

#include "error_tail.h"
#include "ffmpeg_command.h"
#include "progress_bar.h"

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
  const auto command = EncodeCommand("ffmpeg", exact, {17, 10, 25, 1}, "-x:y.mp4", std::nullopt);
  const std::string line = JoinArguments(command);
  EXPECT_NE(line.find("pad=18:10"), std::string::npos) << line;
  EXPECT_NE(line.find("yuv444p"), std::string::npos) << line;
  EXPECT_EQ(line.find("mpdecimate"), std::string::npos) << line;
  EXPECT_EQ(command.back(), "file:-x:y.mp4");
  const VideoSettings mkv = ChooseVideoSettings(VideoContainer::kMkv, 16, 10, 1, 8, false);
  const std::string even =
      JoinArguments(EncodeCommand("ffmpeg", mkv, {16, 10, 25, 1}, "a.mkv", std::nullopt));
  EXPECT_EQ(even.find("pad="), std::string::npos) << even;
  // The shared default: enlarged twice by repeating pixels, 4:2:0, repeats dropped with their
  // times kept.
  const VideoSettings shared = ChooseVideoSettings(VideoContainer::kMp4, 17, 10, 1, 8, false);
  const std::string enlarged = JoinArguments(
      EncodeCommand("ffmpeg", shared, {17, 10, 25, 1}, "a.mp4", RepeatedTicks{7, 20, 25}));
  EXPECT_NE(enlarged.find("scale=34:20:flags=neighbor"), std::string::npos) << enlarged;
  EXPECT_NE(enlarged.find("format=gbrp,mpdecimate=hi=0:lo=0:frac=0:max=0,scale="),
            std::string::npos)
      << enlarged;
  EXPECT_NE(enlarged.find("format=yuv420p"), std::string::npos) << enlarged;
  EXPECT_NE(enlarged.find("-fps_mode vfr -enc_time_base 1/25"), std::string::npos) << enlarged;
  EXPECT_NE(enlarged.find("setts=duration=if(eq(N\\,6)\\,PTS*5/20\\,DURATION)"), std::string::npos)
      << enlarged;
  EXPECT_EQ(enlarged.find("pad="), std::string::npos) << enlarged;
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
  const std::string second = JoinArguments(
      GifEncodeCommand("ffmpeg", gif, {8, 8, 50, 1}, "p.png", "o.gif", RepeatedTicks{2, 3, 4}));
  EXPECT_NE(second.find("dither=none"), std::string::npos);
  EXPECT_NE(second.find("mpdecimate"), std::string::npos);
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

}  // namespace
}  // namespace glyphreel::cli
