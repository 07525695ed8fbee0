// The native side of the browser face's benchmark (bench/web/run.mjs), and the writer of its
// movies. Opens and draws exactly as the browser face's core does (the creation routine with the
// browser's creation host), natively and on one thread:
//   glyphreel_web_native_bench write OUT.cmv FRAMES COLUMNS ROWS
//   glyphreel_web_native_bench open MOVIE DFDIR SECONDS   -> "seconds_per_open VALUE"
//   glyphreel_web_native_bench draw MOVIE DFDIR SECONDS   -> "frames_per_second VALUE"
//   glyphreel_web_native_bench play MOVIE DFDIR SECONDS   -> "frames_per_second VALUE"
// Each measure repeats for at least SECONDS of wall time. `draw` draws every cell of every
// other frame (0, 2, 4, ...: never the one after the frame shown, as the browser's side takes
// them); `play` draws the frames in order over the picture that shows the one before, redrawing
// the cells that changed, as the browser's frameView does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "clip/movie_clip.h"
#include "long_recording.h"
#include "plugin/creation/creation.h"
#include "web_creation_host.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<const glyphreel::MovieClip> Open(const std::string& movie,
                                                 const std::string& game_folder) {
  glyphreel::CreationArguments args;
  args.movie_path = movie;
  args.game_folder = game_folder;
  glyphreel::web::WebCreationHost host;
  return glyphreel::CreateMovieClip(std::move(args), host);
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

int Run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "write" && argc == 6) {
    glyphreel::bench::WriteLongRecording(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                                         std::atoi(argv[5]));
    return 0;
  }
  if ((command == "open" || command == "draw" || command == "play") && argc == 5) {
    const double budget = std::atof(argv[4]);
    if (command == "open") {
      // The fastest of the repeats: the one least disturbed by the rest of the machine.
      double best = 1e9;
      const Clock::time_point start = Clock::now();
      for (int run = 0; run < 3 || Seconds(start) < budget; ++run) {
        const Clock::time_point t = Clock::now();
        const auto clip = Open(argv[2], argv[3]);
        best = std::min(best, Seconds(t));
      }
      std::printf("seconds_per_open %.6f\n", best);
      return 0;
    }
    const auto clip = Open(argv[2], argv[3]);
    const glyphreel::ClipProperties& p = clip->properties();
    std::vector<uint8_t> picture(static_cast<size_t>(p.width) * p.height * 4);
    const glyphreel::PictureView out{picture.data(), p.width * 4};
    glyphreel::DrawnPicture drawn;
    const bool play = command == "play";
    const Clock::time_point start = Clock::now();
    long count = 0;
    while (count < 10 || Seconds(start) < budget) {
      if (play) {
        clip->DrawFrameOver(static_cast<int>(count % p.num_frames), out, drawn);
      } else {
        clip->DrawFrame(static_cast<int>(2 * count % p.num_frames), out);
      }
      ++count;
    }
    std::printf("frames_per_second %.1f\n", static_cast<double>(count) / Seconds(start));
    return 0;
  }
  std::fprintf(stderr,
               "usage: glyphreel_web_native_bench write OUT.cmv FRAMES COLUMNS ROWS\n"
               "       glyphreel_web_native_bench open|draw|play MOVIE DFDIR SECONDS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "glyphreel_web_native_bench: %s\n", error.what());
    return 1;
  }
}
