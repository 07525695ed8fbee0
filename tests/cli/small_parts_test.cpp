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
  const auto command = EncodeCommand("ffmpeg", VideoContainer::kMp4, {17, 10, 25, 1}, "-x:y.mp4");
  const std::string line = JoinArguments(command);
  EXPECT_NE(line.find("pad=18:10"), std::string::npos) << line;
  EXPECT_NE(line.find("yuv444p"), std::string::npos) << line;
  EXPECT_EQ(command.back(), "file:-x:y.mp4");
  const std::string even =
      JoinArguments(EncodeCommand("ffmpeg", VideoContainer::kMkv, {16, 10, 25, 1}, "a.mkv"));
  EXPECT_EQ(even.find("pad="), std::string::npos) << even;
}

TEST(FfmpegCommand, GifPassesKeepEveryColourExact) {
  const std::string first = JoinArguments(GifPaletteCommand("ffmpeg", {8, 8, 50, 1}, "p.png"));
  EXPECT_NE(first.find("stats_mode=full"), std::string::npos);
  EXPECT_NE(first.find("reserve_transparent=0"), std::string::npos);
  const std::string second =
      JoinArguments(GifEncodeCommand("ffmpeg", {8, 8, 50, 1}, "p.png", "o.gif"));
  EXPECT_NE(second.find("dither=none"), std::string::npos);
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
