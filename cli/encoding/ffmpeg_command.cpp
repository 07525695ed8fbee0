#include "encoding/ffmpeg_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace glyphreel::cli {
namespace {

// Only errors on ffmpeg's standard error: we draw our own progress, and the tail of its error
// output is what a failure report shows.
std::vector<std::string> Start(const std::string& ffmpeg, const RawVideoFormat& format) {
  std::vector<std::string> command = {ffmpeg, "-hide_banner", "-nostats", "-loglevel", "error"};
  for (std::string& argument : RawInputArguments(format)) command.push_back(std::move(argument));
  return command;
}

// ffmpeg reads "name:rest" as a protocol and "-name" as an option; "file:" takes any path as
// it stands.
std::string FileArgument(const std::string& path) { return "file:" + path; }

void Append(std::vector<std::string>& command, std::initializer_list<const char*> arguments) {
  for (const char* argument : arguments) command.emplace_back(argument);
}

// Enlarging repeats pixels, making smaller averages them.
std::string ScaleFilter(const VideoSettings& settings) {
  return "scale=" + std::to_string(settings.scaled_width) + ":" +
         std::to_string(settings.scaled_height) +
         ":flags=" + (settings.smooth ? "area" : "neighbor") + "+accurate_rnd";
}

// Video encoders want even sides; pad with black rather than resample. Enlarging repeats
// pixels; the conversion to YUV has the matrix tagged, so that players decode the colours as
// they were encoded. Each picture takes its start tick first.
std::string VideoFilter(const VideoSettings& settings, const std::string& starts) {
  std::string filter = starts.empty() ? "" : "setpts=" + starts + ",";
  filter += ScaleFilter(settings) + ":out_color_matrix=bt709:out_range=tv";
  if (settings.encoded_width != settings.scaled_width ||
      settings.encoded_height != settings.scaled_height) {
    filter += ",pad=" + std::to_string(settings.encoded_width) + ":" +
              std::to_string(settings.encoded_height);
  }
  return filter + ",format=" + settings.PixelFormat();
}

std::string TickBase(const RawVideoFormat& format) {
  return std::to_string(format.fps_denominator) + "/" + std::to_string(format.fps_numerator);
}

// The muxer's time base is not known here, but the last packet's time stands for `last_start`
// ticks in it.
void AppendLastLength(std::vector<std::string>& command, const RepeatedTicks& last) {
  command.push_back("-bsf:v");
  command.push_back("setts=duration=if(eq(N\\," + std::to_string(last.pictures - 1) + ")\\,PTS*" +
                    std::to_string(last.end - last.last_start) + "/" +
                    std::to_string(last.last_start) + "\\,DURATION)");
}

// Whether picture i begins a term of the pictures from `first`: the first one does, and each
// where the pictures stop following one a tick.
bool StartsTerm(const std::vector<int64_t>& starts, size_t i, size_t first) {
  return i == first || starts[i] - starts[i - 1] != 1;
}

// The terms [lo, hi) of `terms` (each the first picture of its term) as nested halves.
void AppendTerms(std::string& out, const std::vector<size_t>& terms,
                 const std::vector<int64_t>& starts, size_t lo, size_t hi) {
  if (hi - lo == 1) {
    const int64_t offset = starts[terms[lo]] - static_cast<int64_t>(terms[lo]);
    out += offset == 0  ? "N"
           : offset > 0 ? "N+" + std::to_string(offset)
                        : "N-" + std::to_string(-offset);
    return;
  }
  const size_t middle = lo + (hi - lo) / 2;
  out += "if(lt(N\\," + std::to_string(terms[middle]) + ")\\,";
  AppendTerms(out, terms, starts, lo, middle);
  out += "\\,";
  AppendTerms(out, terms, starts, middle, hi);
  out += ")";
}

// Output times counted in ticks: each frame keeps the time it came with.
void AppendTickTimes(std::vector<std::string>& command, const RawVideoFormat& format) {
  Append(command, {"-fps_mode", "vfr", "-enc_time_base"});
  command.push_back(TickBase(format));
}

// A GIF keeps the picture's size unless --width resizes it.
std::string GifScale(const VideoSettings& settings, const RawVideoFormat& format) {
  if (settings.scaled_width == format.width && settings.scaled_height == format.height) return "";
  return ScaleFilter(settings) + ",";
}

}  // namespace

std::vector<std::string> RawInputArguments(const RawVideoFormat& format) {
  return {"-f",
          "rawvideo",
          "-pix_fmt",
          "bgra",
          "-video_size",
          std::to_string(format.width) + "x" + std::to_string(format.height),
          "-framerate",
          std::to_string(format.fps_numerator) + "/" + std::to_string(format.fps_denominator),
          "-i",
          "-"};
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += argument;
  }
  return line;
}

std::string StartTicksExpression(const std::vector<int64_t>& starts) {
  std::vector<size_t> terms;
  for (size_t i = 0; i < starts.size(); ++i) {
    if (StartsTerm(starts, i, 0)) terms.push_back(i);
  }
  if (terms.empty()) return "N";
  std::string expression;
  AppendTerms(expression, terms, starts, 0, terms.size());
  return expression;
}

size_t StartTickTerms(const std::vector<int64_t>& starts, size_t first, size_t count) {
  size_t terms = 0;
  for (size_t i = first; i < first + count; ++i) terms += StartsTerm(starts, i, first) ? 1 : 0;
  return terms;
}

std::vector<std::string> EncodeCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                       const RawVideoFormat& format, const std::string& output,
                                       const EncodeTiming& timing) {
  std::vector<std::string> command = Start(ffmpeg, format);
  command.push_back("-vf");
  command.push_back(VideoFilter(settings, timing.starts));
  if (!timing.starts.empty()) AppendTickTimes(command, format);
  if (timing.last) AppendLastLength(command, *timing.last);
  Append(command, {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                   "-color_range", "tv", "-c:v", settings.Codec()});
  if (timing.threads > 0) {
    command.push_back("-threads");
    command.push_back(std::to_string(timing.threads));
  }
  if (settings.bit_rate > 0) {
    const std::string rate = std::to_string(settings.bit_rate);
    for (const char* option : {"-b:v", "-maxrate", "-bufsize"}) {
      command.push_back(option);
      command.push_back(rate);
    }
  } else {
    command.push_back("-crf");
    command.push_back(std::to_string(settings.crf));
  }
  if (settings.container == VideoContainer::kWebm) {
    if (settings.bit_rate == 0) Append(command, {"-b:v", "0"});
    Append(command, {"-row-mt", "1", "-cpu-used", "4"});
  } else {
    Append(command, {"-preset", settings.preset, "-bf", "0"});
  }
  if (settings.container == VideoContainer::kMp4 && !timing.part) {
    Append(command, {"-movflags", "+faststart"});
  }
  Append(command, {"-f", settings.Muxer(), "-y"});
  command.push_back(FileArgument(output));
  return command;
}

std::vector<std::string> JoinCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                     const std::string& list, const std::string& output,
                                     const std::optional<RepeatedTicks>& last) {
  // Any path may stand in the list: ours are the segments we wrote.
  std::vector<std::string> command = {ffmpeg,  "-hide_banner", "-nostats", "-nostdin", "-loglevel",
                                      "error", "-f",           "concat",   "-safe",    "0",
                                      "-i"};
  command.push_back(FileArgument(list));
  Append(command, {"-map", "0:v:0", "-c", "copy"});
  if (last) AppendLastLength(command, *last);
  if (settings.container == VideoContainer::kMp4) Append(command, {"-movflags", "+faststart"});
  Append(command, {"-f", settings.Muxer(), "-y"});
  command.push_back(FileArgument(output));
  return command;
}

std::string ConcatList(const std::vector<std::string>& files, const std::vector<int64_t>& bounds,
                       const RawVideoFormat& format) {
  // Whole seconds first, so no product outgrows 64 bits.
  const auto microseconds = [&](int64_t tick) {
    const uint64_t scaled = static_cast<uint64_t>(tick) * format.fps_denominator;
    const uint64_t seconds = scaled / format.fps_numerator;
    const uint64_t rest = scaled % format.fps_numerator;
    return static_cast<int64_t>(seconds * 1000000 +
                                (rest * 1000000 + format.fps_numerator / 2) / format.fps_numerator);
  };
  std::string list = "ffconcat version 1.0\n";
  for (size_t i = 0; i < files.size(); ++i) {
    // Inside single quotes only a quote is special: it ends them, is escaped, and they resume.
    std::string quoted;
    for (char c : FileArgument(files[i]))
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const int64_t length = microseconds(bounds[i + 1]) - microseconds(bounds[i]);
    char duration[48];
    std::snprintf(duration, sizeof duration, "%lld.%06lld",
                  static_cast<long long>(length / 1000000),
                  static_cast<long long>(length % 1000000));
    list += "file '" + quoted + "'\nduration " + duration + "\n";
  }
  return list;
}

std::vector<std::string> GifPaletteCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                           const RawVideoFormat& format,
                                           const std::string& palette) {
  std::vector<std::string> command = Start(ffmpeg, format);
  // Every colour of every frame counts, and no slot is kept back for transparency: up to 256
  // colours come through exactly.
  command.push_back("-vf");
  command.push_back(GifScale(settings, format) +
                    "palettegen=max_colors=256:stats_mode=full:reserve_transparent=0");
  Append(command, {"-frames:v", "1", "-update", "1", "-f", "image2", "-y"});
  command.push_back(FileArgument(palette));
  return command;
}

std::string GifEncodeFilter(const VideoSettings& settings, const RawVideoFormat& format,
                            const std::optional<GifTiming>& timing) {
  const std::string starts = timing ? "setpts=" + timing->starts + "," : std::string();
  return "[0:v]" + starts + GifScale(settings, format) +
         "null[shown];[shown][1:v]paletteuse=dither=none";
}

std::vector<std::string> GifEncodeCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                          const RawVideoFormat& format, const std::string& palette,
                                          const std::string& output,
                                          const std::optional<GifTiming>& timing,
                                          const std::string& script) {
  std::vector<std::string> command = Start(ffmpeg, format);
  // A "%" in the name is no frame-number pattern here.
  Append(command, {"-f", "image2", "-pattern_type", "none", "-i"});
  command.push_back(FileArgument(palette));
  if (script.empty()) {
    command.push_back("-lavfi");
    command.push_back(GifEncodeFilter(settings, format, timing));
  } else {
    command.push_back("-filter_complex_script");
    command.push_back(FileArgument(script));
  }
  if (timing) {
    AppendTickTimes(command, format);
    if (timing->last_start > 0) {
      AppendLastLength(command, {timing->pictures, timing->last_start, timing->end});
    }
    // The GIF muxer gives the last frame the delay before it unless told; its times are whole
    // hundredths, rounded.
    const auto hundredths = [&](int64_t tick) {
      const double exact =
          static_cast<double>(tick) * format.fps_denominator * 100.0 / format.fps_numerator;
      return std::llround(exact);
    };
    const long long delay = hundredths(timing->end) - hundredths(timing->last_start);
    command.push_back("-final_delay");
    command.push_back(std::to_string(std::clamp<long long>(delay, 0, 65535)));
  }
  Append(command, {"-f", "gif", "-y"});
  command.push_back(FileArgument(output));
  return command;
}

}  // namespace glyphreel::cli
