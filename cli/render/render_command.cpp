#include "render/render_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <system_error>

#include "encoding/builtin_encoder.h"
#include "encoding/ffmpeg_command.h"
#include "encoding/gif_encoder.h"
#include "encoding/timeline.h"
#include "errors/command_errors.h"
#include "files/file_name.h"
#include "files/output_check.h"
#include "platform/platform.h"
#include "render/frame_writers.h"
#include "render/render_clip.h"
#include "terminal/progress_bar.h"
#include "terminal/replace_prompt.h"
#include "terminal/summary.h"

namespace glyphreel::cli {
namespace {

#if defined(_WIN32)
constexpr char kPluginFileName[] = "glyphreel.dll";
#else
constexpr char kPluginFileName[] = "glyphreel.so";
#endif

bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(files::PathOfName(path), error);
}

// The first and last clip frame of the chosen span, from --frames or --from and --to.
void ChooseSpan(const RenderOptions& options, TickRate clip, int frame_count, int64_t& first,
                int64_t& last) {
  first = 0;
  last = int64_t{frame_count} - 1;
  if (options.from || options.to) {
    FramesOfSeconds(options.from, options.to, clip, frame_count, first, last);
  } else if (options.frames) {
    if (frame_count <= 0) throw UsageError("--frames: the movie has no frames");
    first = options.frames->first;
    if (options.frames->last) last = *options.frames->last;
    if (first >= frame_count || last >= frame_count) {
      throw UsageError("--frames: the movie has " + std::to_string(frame_count) +
                       " frames, numbered 0 to " + std::to_string(int64_t{frame_count} - 1));
    }
  }
}

// GIF delays are whole hundredths of a second, and players stretch delays below 2: a faster
// movie becomes a GIF of 50 fps unless a rate is asked for.
std::optional<Rate> OutputFps(const RenderOptions& options, const OutputTarget* target,
                              TickRate clip) {
  const bool gif =
      target && target->kind == OutputKind::kVideo && target->container == VideoContainer::kGif;
  if (!gif) return options.fps;
  const uint64_t skip = uint64_t{static_cast<unsigned>(options.skip)} + 1;
  if (options.fps) {
    if (uint64_t{options.fps->denominator} * 100 < uint64_t{options.fps->numerator} * 2) {
      std::fprintf(stderr,
                   "glyphreel: warning: %u/%u fps is faster than GIF players show (at most 50 "
                   "fps)\n",
                   options.fps->numerator, options.fps->denominator);
    }
    return options.fps;
  }
  if (uint64_t{clip.denominator} * skip * 50 < clip.numerator) return Rate{50, 1};
  return std::nullopt;
}

// The palette of a one-pass GIF (gif_palette.h), or none: when an ffmpeg program is asked for,
// when --width resizes (averaging makes colours of its own), or when the pictures can hold more
// than 256 colours.
std::optional<GifPalette> OnePassGifPalette(const RenderOptions& options,
                                            const VideoSettings& settings) {
  if (options.ffmpeg_given || !HasInProcessGif() || settings.scaled_width != settings.width ||
      settings.scaled_height != settings.height) {
    return std::nullopt;
  }
  const ColourProbeMovie probe;
  if (probe.path().empty()) return std::nullopt;
  RenderOptions every_colour = options;
  every_colour.movie = probe.path();
  try {
    const std::unique_ptr<RenderClip> clip = OpenRenderClip(every_colour);
    const VideoInfo& vi = clip->info();
    const FrameGeometry whole = MakeFrameGeometry(vi.width, vi.height, 0, 0, std::nullopt, 1);
    std::vector<uint8_t> picture(whole.OutputBytes());
    GifPalette palette;
    for (int n = 0; n < ColourProbeMovie::kFrames; ++n) {
      clip->Draw(n, whole, picture.data());
      if (!palette.Add(picture.data(), 4 * vi.width, vi.width, vi.height)) return std::nullopt;
    }
    return palette;
  } catch (const std::exception&) {
    // The two passes then draw the movie itself, and report what fails there.
    return std::nullopt;
  }
}

uint64_t FileBytes(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(files::PathOfName(path), error);
  return error ? 0 : static_cast<uint64_t>(size);
}

// How long `frames` output frames (ticks) play.
double Seconds(const RenderPlan& plan, int64_t frames) {
  return static_cast<double>(frames) * plan.fps_denominator / plan.fps_numerator;
}

void Say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// `batch`: the progress line of a batch, which this render goes on (and leaves open); null for
// a render of its own line.
void Render(const RenderOptions& options, const OutputTarget* target, OutputFolders& folders,
            ProgressBar* batch) {
  const std::unique_ptr<const RenderClip> clip = OpenRenderClip(options);
  const VideoInfo& vi = clip->info();

  const bool video = target && target->kind == OutputKind::kVideo;
  // Repeated frames become one picture that lasts in a video; digests and PNGs keep one per
  // frame. So the runs of equal frames are read for a video alone, and with them the grid,
  // which a crop is measured in.
  const MovieCells cells = clip->Cells(options.crop, video && !options.print_ffmpeg_args);
  RenderPlan plan;
  plan.geometry = MakeFrameGeometry(vi.width, vi.height, cells.columns, cells.rows, options.crop,
                                    options.scale);
  const TickRate clip_rate{vi.fps_numerator, vi.fps_denominator};
  int64_t first = 0, last = -1;
  if (!options.print_ffmpeg_args) ChooseSpan(options, clip_rate, vi.num_frames, first, last);
  Ticks ticks =
      ChooseTicks(first, last, options.skip, OutputFps(options, target, clip_rate), clip_rate);
  plan.fps_numerator = ticks.rate.numerator;
  plan.fps_denominator = ticks.rate.denominator;
  if (options.print_ffmpeg_args) {
    std::printf("%s\n", JoinArguments(RawInputArguments(plan.Format())).c_str());
    if (std::fflush(stdout) != 0) throw CommandError("cannot write to standard output");
    return;
  }
  if (video) {
    Pictures pictures = MergeRepeats(ticks.frames, cells.runs);
    plan.frames = std::move(pictures.frames);
    plan.ticks = std::move(pictures.ticks);
    plan.end_tick = pictures.end_tick;
  } else {
    plan.frames = std::move(ticks.frames);
  }
  plan.threads = options.threads > 0 ? options.threads : platform::UsableProcessors();
  // One line for the whole render: a GIF through ffmpeg goes over the frames twice (colours,
  // then pictures).
  const bool gif = video && target->container == VideoContainer::kGif;
  std::optional<VideoSettings> settings;
  if (video) {
    settings = ChooseVideoSettings(target->container, plan.geometry.OutputWidth(),
                                   plan.geometry.OutputHeight(), options.scale, options.quality,
                                   options.exact, options.width);
  }
  const std::optional<GifPalette> gif_palette =
      gif ? OnePassGifPalette(options, *settings) : std::nullopt;
  const int passes = gif && !gif_palette ? 2 : 1;
  const int64_t planned = static_cast<int64_t>(plan.frames.size());
  std::optional<ProgressBar> own;
  if (batch) {
    batch->BeginPart(planned, passes);
  } else {
    own.emplace("", planned, !options.quiet && platform::IsTerminal(stderr), stderr, passes);
  }
  ProgressBar& progress = batch ? *batch : *own;
  plan.progress = &progress;
  // A batch's line stays open below the news of each movie.
  const auto finish = [&](const std::string& line) {
    if (!batch) progress.Finish();
    if (options.quiet) return;
    if (batch && progress.enabled()) {
      progress.Note(line);
    } else {
      Say(line);
    }
  };

  const DrawFunction draw = [&](int64_t frame, uint8_t* out) {
    clip->Draw(frame, plan.geometry, out);
  };

  if (options.framemd5) {
    WriteFrameMd5(plan, draw, vi, stdout);
  } else if (target->kind == OutputKind::kRawStdout) {
    platform::UseBinaryStandardOutput();
    WriteRawFrames(plan, draw, stdout);
  } else if (target->kind == OutputKind::kPngSequence) {
    const FramePattern pattern(target->path);
    std::vector<std::string> names;
    for (int64_t frame : plan.frames) names.push_back(pattern.FileName(frame));
    ConfirmReplacing(names, options.replace);
    for (const std::string& name : names) folders.MakeFor(name);
    if (!names.empty()) CheckWritable(names.front());
    WritePngSequence(plan, draw, pattern);
    folders.Keep();
    if (names.empty()) {
      finish(RenderSummary("no PNG files", 0, 0.0, 0));
    } else {
      uint64_t bytes = 0;
      for (const std::string& name : names) bytes += FileBytes(name);
      const std::string what = names.size() == 1
                                   ? "'" + names[0] + "'"
                                   : std::to_string(names.size()) + " PNG files, '" +
                                         names.front() + "' to '" + names.back() + "'";
      finish(RenderSummary(what, bytes, Seconds(plan, static_cast<int64_t>(names.size())),
                           static_cast<int64_t>(names.size())) +
             folders.Note());
    }
  } else {
    const bool program =
        options.ffmpeg_given || !HasBuiltInEncoder() || target->container == VideoContainer::kGif;
    if (gif_palette) {
      WriteGifInProcess(plan, draw, *gif_palette, target->path);
    } else {
      WriteVideo(plan, draw, *settings, target->path, program ? options.ffmpeg : std::string(),
                 options.max_size);
    }
    folders.Keep();
    const int64_t frames =
        plan.ticks.empty() ? static_cast<int64_t>(plan.frames.size()) : plan.end_tick;
    finish(RenderSummary("'" + target->path + "'", FileBytes(target->path), Seconds(plan, frames),
                         frames) +
           folders.Note());
  }
}

}  // namespace

std::string FindPlugin() {
  const std::string executable = platform::ExecutablePath();
  if (!executable.empty()) {
    const std::filesystem::path folder = files::PathOfName(executable).parent_path();
    // Where `cmake --install` puts it, then beside the command, as a copied package has it.
    for (const std::filesystem::path& place :
         {folder / GLYPHREEL_PLUGIN_FROM_COMMAND / kPluginFileName, folder / kPluginFileName}) {
      if (IsFile(files::NameOfPath(place))) return files::NameOfPath(place.lexically_normal());
    }
  }
#ifdef GLYPHREEL_BUILT_PLUGIN
  if (IsFile(GLYPHREEL_BUILT_PLUGIN)) return GLYPHREEL_BUILT_PLUGIN;
#endif
  throw CommandError(std::string("cannot find the Glyphreel plug-in (") + kPluginFileName +
                     ") where it is installed or beside this program; give its path with "
                     "--plugin PATH");
}

std::optional<OutputTarget> CheckRenderOptions(const RenderOptions& options) {
  std::optional<OutputTarget> target;
  if (options.output) target = ParseOutputTarget(*options.output);
  const bool video = target && target->kind == OutputKind::kVideo;
  if (!video && (options.fps || options.exact || options.quality != kDefaultQuality ||
                 options.width || options.max_size)) {
    throw UsageError(
        "--fps, --quality, --exact, --width and --max-size shape a video (-o NAME.mp4, .mkv, "
        ".webm, .gif); PNG frames, raw frames and --framemd5 keep one per movie frame");
  }
  if (video && options.max_size && target->container == VideoContainer::kGif) {
    throw UsageError(
        "--max-size: a GIF has no bit rate to aim at; make it smaller with --width, "
        "--fps or a shorter span");
  }
  if (target && target->kind == OutputKind::kRawStdout && platform::IsTerminal(stdout)) {
    throw UsageError("-o - writes raw frames, not for a terminal: pipe them into a program");
  }
  return target;
}

void RenderMovie(const RenderOptions& options, ProgressBar* batch) {
  // A bad -o is found before anything is loaded or drawn.
  const std::optional<OutputTarget> target = CheckRenderOptions(options);
  // A missing folder of the output is made, and taken away again should the render fail.
  OutputFolders folders;
  if (target && target->kind == OutputKind::kVideo && !options.print_ffmpeg_args) {
    ConfirmReplacing(target->path, options.replace);
    folders.MakeFor(target->path);
    // What ffmpeg writes first; the video takes its name at the end.
    CheckWritable(target->path + ".partial");
  }
  Render(options, target ? &*target : nullptr, folders, batch);
}

void RunRender(const RenderOptions& options) { RenderMovie(options, nullptr); }

}  // namespace glyphreel::cli
