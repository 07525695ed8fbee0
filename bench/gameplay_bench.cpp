/*
 * Times a command-line video renderer on a generated gameplay movie and prints a table of runs
 * followed by ratio lines. The movie and its tileset are written first, then the distinct frames
 * are taken from the command's own raw output and converted once for ffmpeg, and only then do the
 * timed rounds begin. RunProgram runs each timed program and leaves its processor time and peak
 * memory in two file-level variables. The next run overwrites them, so they must be read straight
 * after the run they belong to. A render or ffmpeg run that fails ends the benchmark with an
 * exception.
 */
#include "gameplay_bench.h"

#include <fcntl.h>
#include <spawn.h>
#include <stb/stb_image.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

#include "encoding/builtin_encoder.h"
#include "encoding/ffmpeg_command.h"
#include "encoding/timeline.h"
#include "encoding/video_settings.h"
#include "gameplay_movie.h"
#include "image/png_encoder.h"
#include "movie_writer.h"
#include "platform/platform.h"
#include "ratio_rounds.h"

extern char** environ;

namespace glyphreel::bench {
namespace {

namespace mw = moviewriter;

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 12;
// ffmpeg alone is timed on this many distinct frames (held in memory) and scaled to them all.
constexpr int64_t kUniqueSample = 1500;
constexpr char kFfmpeg[] = "/usr/bin/ffmpeg";

// The steady clock never jumps when the system time is adjusted, so a difference of two readings
// is a true duration.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The bundled 8 x 13 font without its bottom row: an 8 x 12 tileset.
std::string WriteTileset(const std::string& examples, const std::string& folder) {
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels =
      stbi_load((examples + "/fixed-8x13-cp437.png").c_str(), &width, &height, &channels, 4);
  // The sheet has to be 128 x 208 pixels, 16 x 16 glyphs of 8 x 13. A failed load gives a null
  // pointer, which stbi_image_free accepts, so one branch serves both failures.
  if (!pixels || width != 16 * kGlyphWidth || height != 16 * 13) {
    stbi_image_free(pixels);
    throw std::runtime_error("cannot read the bundled 8 x 13 tileset");
  }
  std::vector<uint8_t> cropped;
  for (int y = 0; y < height; ++y) {
    // Rows 12, 25, 38 and so on are the bottom rows of the glyphs. Leaving them out keeps 16 * 12
    // = 192 of the 208 rows, the height passed to EncodePng below.
    if (y % 13 == 12) continue;
    cropped.insert(cropped.end(), pixels + size_t(y) * width * 4,
                   pixels + size_t(y + 1) * width * 4);
  }
  stbi_image_free(pixels);
  const std::vector<uint8_t> png = EncodePng(cropped.data(), width, 16 * kGlyphHeight);
  const std::string path = folder + "/tiles-8x12.png";
  mw::WriteFile(path, png);
  return path;
}

// The first kUniqueSample distinct frames as raw BGRA, from the command's own raw output, into
// a file in memory (/dev/shm).
std::string WriteUniqueFrames(const std::vector<std::string>& render, int64_t last_frame,
                              const std::vector<int64_t>& distinct, size_t frame_bytes,
                              int64_t& written) {
  std::vector<std::string> argv = render;
  argv.insert(argv.end(), {"--frames", "0-" + std::to_string(last_frame), "-o", "-"});
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child writes its frames to the pipe as standard output. Its copy of the read end is closed
  // so that the parent holds the only one, and closing that one later makes further writes by the
  // child fail.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its own write end: while that is open, read would wait forever
  // instead of reporting the end of the stream after the child exits.
  close(pipe_ends[1]);
  if (spawned != 0) throw std::runtime_error("cannot run the command");
  // The process id in the name keeps two benchmarks running at once from writing to the same file.
  const std::string path = "/dev/shm/glyphreel-bench-unique-" + std::to_string(getpid());
  std::ofstream out(path, std::ios::binary);
  std::vector<char> frame(frame_bytes);
  size_t next = 0;
  written = 0;
  // The stream holds every frame in order, so repeated frames must be read as well to reach the
  // distinct ones behind them.
  for (int64_t n = 0; n <= last_frame; ++n) {
    size_t got = 0;
    // One read returns only what the pipe holds at the moment, usually far less than a frame (640
    // x 300 pixels of 4 bytes are 768000 bytes), so pieces are gathered until the frame is full.
    while (got < frame_bytes) {
      const ssize_t r = read(pipe_ends[0], frame.data() + got, frame_bytes - got);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    if (got < frame_bytes) break;
    // The numbers in `distinct` ascend, so one index is enough. With 0, 1, 2, 9 the frames 3 to 8
    // are read and dropped, and frame 9 is written fourth.
    if (next < distinct.size() && distinct[next] == n) {
      out.write(frame.data(), static_cast<std::streamsize>(frame_bytes));
      ++next;
      ++written;
    }
  }
  // Closing before waiting matters when the loop stopped early: a child still writing then gets an
  // error or a signal instead of blocking on a full pipe while waitpid waits for it.
  close(pipe_ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The stream `out` is closed on return, so its buffered bytes are in the file before the caller
  // hands the path to ffmpeg.
  return path;
}

// Processor time of the last program RunProgram ran, user and system: on a shared machine the
// wall time says how busy the others were, this what the run itself cost.
double last_cpu_seconds = 0;
// Its peak memory (maximum resident set), in bytes.
double last_peak_bytes = 0;

// What `glyphreel info` says a clip of `movie` holds, in bytes.
double ClipBytes(const std::string& command, const std::string& movie, const std::string& folder) {
  const std::string facts = folder + "/info.txt";
  if (!RunProgram({command, "info", movie}, "", facts)) throw std::runtime_error("info failed");
  std::ifstream in(facts);
  std::string word;
  double mib = 0;
  while (in >> word) {
    // The first word "memory" followed by a number, taken as MiB, decides: 2.5 gives 2621440
    // bytes. If no number follows, the failed extraction also ends the loop and the exception
    // below is thrown.
    if (word == "memory" && in >> mib) return mib * 1024 * 1024;
  }
  throw std::runtime_error("info told no memory");
}

// One line of the table. Both lists grow together, one entry per timed run, and the entries of
// ffmpeg rows are already scaled up to all distinct frames.
struct Row {
  std::string what;
  std::vector<double> seconds, cpu_seconds;  // one per round it ran in
};

}  // namespace

bool RunProgram(const std::vector<std::string>& argv, const std::string& input,
                const std::string& output) {
  // posix_spawn wants pointers to writable characters, so the words are copied. `words` must not
  // change after this, as `args` points into its strings.
  std::vector<std::string> words = argv;
  std::vector<char*> args;
  for (std::string& a : words) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard error is not redirected, so messages of the program still reach the terminal. An
  // input file that cannot be opened keeps the program from running properly, and the result is
  // false.
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, where getrusage would add up all children so far. On
  // Linux it includes processes the child itself started and waited for, such as an ffmpeg per
  // segment.
  wait4(pid, &status, 0, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  last_cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  // Linux reports ru_maxrss in KiB, hence the factor 1024.
  last_peak_bytes = static_cast<double>(usage.ru_maxrss) * 1024;
  // A program ended by a signal has no exit status, so WIFEXITED is asked first and such an end
  // counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunGameplayBench(const std::string& command, const std::string& examples,
                     const std::string& folder, int64_t frames) {
  std::vector<int64_t> distinct;
  const std::string movie = WriteGameplayMovie(folder, frames, distinct);
  const std::string tiles = WriteTileset(examples, folder);
  const std::vector<std::string> render = {
      command, "render", movie, "--tileset", tiles, "--colors", examples + "/glyphreel-colors.txt",
      "-q",    "-y"};
  const double running_time = static_cast<double>(frames) / 100.0;
  std::printf(
      "\ngameplay movie: %lld frames (%.0f s), %zu distinct (%.0f %% repeat the one "
      "before), %d x %d cells, %d x %d pixels\n",
      static_cast<long long>(frames), running_time, distinct.size(),
      100.0 * static_cast<double>(frames - static_cast<int64_t>(distinct.size())) /
          static_cast<double>(frames),
      kColumns, kRows, kColumns * kGlyphWidth, kRows * kGlyphHeight);

  // Rows in the order first run; a row timed in every round shows its median round.
  std::vector<Row> rows;
  // Rows are found by their text, so a label has to be the same in every round for its times to
  // gather in one row. The reference returned is good only until another row is added, which may
  // move the vector's elements.
  const auto row_of = [&rows](const std::string& what) -> Row& {
    for (Row& row : rows) {
      if (row.what == what) return row;
    }
    return rows.emplace_back(Row{what, {}, {}});
  };
  const auto time_render = [&](const std::string& what, std::vector<std::string> extra) {
    std::vector<std::string> argv = render;
    argv.insert(argv.end(), extra.begin(), extra.end());
    const auto start = std::chrono::steady_clock::now();
    if (!RunProgram(argv, "", "")) throw std::runtime_error("the command failed: " + what);
    Row& row = row_of(what);
    row.seconds.push_back(Seconds(start));
    // This is still the value of the run above, since no other program has run in between.
    row.cpu_seconds.push_back(last_cpu_seconds);
    return row.seconds.back();
  };

  // ffmpeg alone, with the command's own settings, on distinct frames from memory: once from
  // our BGRA frames (its conversion included), once from frames converted beforehand, which is
  // the encoder's limit the ratio is held against. The frames are made before any round.
  const int width = kColumns * kGlyphWidth, height = kRows * kGlyphHeight;
  // Frame 0 counts as distinct, so a movie of at least one frame gives a sample of at least one,
  // and distinct[sample - 1] is the last frame that has to be rendered.
  const size_t sample = std::min<size_t>(distinct.size(), kUniqueSample);
  int64_t written = 0;
  const std::string unique = WriteUniqueFrames(render, distinct[sample - 1], distinct,
                                               size_t{4} * width * height, written);
  if (written == 0) throw std::runtime_error("no distinct frames were written");
  const cli::VideoSettings settings =
      cli::ChooseVideoSettings(cli::VideoContainer::kMp4, width, height, 1, 8, false);
  // With 6000 distinct frames and 1500 written the factor is 4. It uses the number really written,
  // so a stream that ended early still scales correctly.
  const double scale_up = static_cast<double>(distinct.size()) / static_cast<double>(written);
  const auto time_ffmpeg = [&](const std::string& what, const std::vector<std::string>& argv,
                               const std::string& input) {
    const auto start = std::chrono::steady_clock::now();
    if (!RunProgram(argv, input, "")) throw std::runtime_error("ffmpeg failed: " + what);
    // `written` no longer changes here, so the label stays the same from round to round.
    Row& row = row_of(what + " (" + std::to_string(written) + " timed, scaled to all)");
    row.seconds.push_back(Seconds(start) * scale_up);
    row.cpu_seconds.push_back(last_cpu_seconds * scale_up);
    return row.seconds.back();
  };
  const std::string converted = unique + ".yuv";
  const std::string size =
      std::to_string(settings.encoded_width) + "x" + std::to_string(settings.encoded_height);
  std::vector<std::string> convert =
      cli::EncodeCommand(kFfmpeg, settings, {width, height, 100, 1}, converted);
  // The same filter, then raw frames instead of the encoder.
  convert.resize(convert.size() - 2);
  while (convert.back() != "tv") convert.pop_back();
  convert.insert(convert.end(), {"-f", "rawvideo", "-y", converted});
  const bool made = RunProgram(convert, unique, "");
  if (!made) {
    std::remove(unique.c_str());
    throw std::runtime_error("ffmpeg could not convert the distinct frames");
  }
  // The input is already in the encoder's pixel format and size, so no conversion is timed here.
  // The file is named with -i, which is why standard input stays empty when this runs.
  const std::vector<std::string> encode = {kFfmpeg,       "-hide_banner",
                                           "-loglevel",   "error",
                                           "-f",          "rawvideo",
                                           "-pix_fmt",    settings.PixelFormat(),
                                           "-video_size", size,
                                           "-framerate",  "100",
                                           "-i",          converted,
                                           "-c:v",        settings.Codec(),
                                           "-preset",     settings.preset,
                                           "-crf",        std::to_string(settings.crf),
                                           "-bf",         "0",
                                           "-f",          "mp4",
                                           "-y",          folder + "/unique-converted.mp4"};

  // The sides of the time ratios in every round; what only the table shows, in the first.
  const int processors = cli::platform::UsableProcessors();
  double mp4_peak = 0, two_peak = 0;
  std::vector<double> per_mp4, per_unique, per_gif, per_ffmpeg;
  // Each ratio divides two times of the same round. Dividing medians of separate runs would lose
  // that pairing.
  for (int round = 0; round < kRounds; ++round) {
    const double mp4 =
        time_render("render -o x.mp4 (4:2:0, enlarged twice)", {"-o", folder + "/gameplay.mp4"});
    if (round == 0) {
      // Must be read before the next render replaces it. Only the first round's peak is kept.
      mp4_peak = last_peak_bytes;
      // The same render on two processors' worth of threads, where there are more: its memory.
      if (processors > 2) {
        time_render("render --threads 2 -o x.mp4",
                    {"--threads", "2", "-o", folder + "/gameplay-2.mp4"});
        two_peak = last_peak_bytes;
      }
      time_render("render --exact -o x.mp4 (4:4:4, own size)",
                  {"--exact", "-o", folder + "/gameplay-exact.mp4"});
    }
    const double mp4_ffmpeg =
        time_render("render --ffmpeg ffmpeg -o x.mp4 (an ffmpeg program per segment)",
                    {"--ffmpeg", "ffmpeg", "-o", folder + "/gameplay-pipe.mp4"});
    const double gif =
        time_render("render -o x.gif (one pass, 50 fps)", {"-o", folder + "/gameplay.gif"});
    if (round == 0) {
      time_ffmpeg(
          "ffmpeg alone from BGRA, converting",
          cli::EncodeCommand(kFfmpeg, settings, {width, height, 100, 1}, folder + "/unique.mp4"),
          unique);
    }
    const double unique_seconds = time_ffmpeg("x264 alone from converted frames", encode, "");
    per_mp4.push_back(mp4 / running_time);
    per_unique.push_back(mp4 / unique_seconds);
    per_gif.push_back(gif / mp4);
    per_ffmpeg.push_back(mp4_ffmpeg / mp4);
  }
  std::remove(unique.c_str());
  std::remove(converted.c_str());

  std::printf("%-68s %9s %12s %9s\n", "run (the median round of those run in every round)",
              "seconds", "pictures/s", "cpu s");
  for (const Row& row : rows) {
    const double seconds = Median(row.seconds), cpu = Median(row.cpu_seconds);
    // The rate counts distinct frames, not all of them: 2400 distinct frames in 2 seconds show as
    // 1200 pictures/s, which keeps the ffmpeg rows comparable with the renders.
    std::printf("%-68s %9.2f %12.0f %9.1f\n", row.what.c_str(), seconds,
                static_cast<double>(distinct.size()) / seconds, cpu);
  }
  PrintTimeRatio("mp4/running-time", per_mp4);
  const double clip = ClipBytes(command, movie, folder);
  // The limit depends on the thread count through the number of segments, so each measured peak is
  // compared with the bound for its own count.
  const auto bound = [&](int threads) {
    return static_cast<double>(cli::RenderMemoryBound(
        settings, cli::SegmentCount(distinct.size(), threads), static_cast<uint64_t>(clip)));
  };
  constexpr double kMiB = 1024.0 * 1024.0;
  std::printf("peak memory of render -o x.mp4: %.0f MiB on %d processors (bound %.0f MiB)",
              mp4_peak / kMiB, processors, bound(processors) / kMiB);
  // Stays 0 where the run on two threads was skipped, and then only the line's end follows.
  if (two_peak > 0)
    std::printf(", %.0f MiB on 2 (bound %.0f MiB)", two_peak / kMiB, bound(2) / kMiB);
  std::printf("\n");
  PrintTimeRatio("mp4/encode-unique", per_unique);
  PrintTimeRatio("gif/mp4", per_gif);
  // Memory was taken from one round, so this line is printed directly, without median or spread.
  std::printf("ratio render-peak/budget %.3f\n", mp4_peak / bound(processors));
  PrintTimeRatio("mp4-ffmpeg/mp4-builtin", per_ffmpeg);
  return 0;
}

}  // namespace glyphreel::bench
