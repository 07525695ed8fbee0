#include "encoding/ffmpeg_command.h"

#include <algorithm>
#include <cmath>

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

// Only a frame that differs in some pixel from the last one kept is kept; ffmpeg keeps the
// times of those it keeps.
constexpr char kDropRepeats[] = "mpdecimate=hi=0:lo=0:frac=0:max=0";

// Enlarging repeats pixels, making smaller averages them.
std::string ScaleFilter(const VideoSettings& settings) {
  return "scale=" + std::to_string(settings.scaled_width) + ":" +
         std::to_string(settings.scaled_height) +
         ":flags=" + (settings.smooth ? "area" : "neighbor") + "+accurate_rnd";
}

// Video encoders want even sides; pad with black rather than resample. Enlarging repeats
// pixels; the conversion to YUV has the matrix tagged, so that players decode the colours as
// they were encoded.
std::string VideoFilter(const VideoSettings& settings, bool drop_repeats) {
  // Repeats go first, compared in planes (an unscaled shuffle), so only kept frames are scaled.
  std::string filter = drop_repeats ? std::string("format=gbrp,") + kDropRepeats + "," : "";
  filter += ScaleFilter(settings) + ":out_color_matrix=bt709:out_range=tv";
  if (settings.encoded_width != settings.scaled_width ||
      settings.encoded_height != settings.scaled_height) {
    filter += ",pad=" + std::to_string(settings.encoded_width) + ":" +
              std::to_string(settings.encoded_height);
  }
  return filter + ",format=" + settings.PixelFormat();
}

// Output times counted in ticks, and the last picture lasting to the end, where ffmpeg would
// give it one tick. The muxer's time base is not known here, but the last packet's time stands
// for `last_start` ticks in it.
void AppendRepeatTiming(std::vector<std::string>& command, const RawVideoFormat& format,
                        const RepeatedTicks& repeats) {
  Append(command, {"-fps_mode", "vfr", "-enc_time_base"});
  command.push_back(std::to_string(format.fps_denominator) + "/" +
                    std::to_string(format.fps_numerator));
  command.push_back("-bsf:v");
  command.push_back("setts=duration=if(eq(N\\," + std::to_string(repeats.pictures - 1) +
                    ")\\,PTS*" + std::to_string(repeats.end - repeats.last_start) + "/" +
                    std::to_string(repeats.last_start) + "\\,DURATION)");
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

std::vector<std::string> EncodeCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                       const RawVideoFormat& format, const std::string& output,
                                       const std::optional<RepeatedTicks>& repeats) {
  std::vector<std::string> command = Start(ffmpeg, format);
  command.push_back("-vf");
  command.push_back(VideoFilter(settings, repeats.has_value()));
  if (repeats) AppendRepeatTiming(command, format, *repeats);
  Append(command, {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                   "-color_range", "tv", "-c:v", settings.Codec()});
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
  switch (settings.container) {
    case VideoContainer::kMp4:
      Append(command,
             {"-preset", settings.preset, "-bf", "0", "-movflags", "+faststart", "-f", "mp4"});
      break;
    case VideoContainer::kMkv:
      Append(command, {"-preset", settings.preset, "-bf", "0", "-f", "matroska"});
      break;
    case VideoContainer::kWebm:
      if (settings.bit_rate == 0) Append(command, {"-b:v", "0"});
      Append(command, {"-row-mt", "1", "-cpu-used", "4", "-f", "webm"});
      break;
    case VideoContainer::kGif:
      break;  // GifEncodeCommand
  }
  command.push_back("-y");
  command.push_back(FileArgument(output));
  return command;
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

std::vector<std::string> GifEncodeCommand(const std::string& ffmpeg, const VideoSettings& settings,
                                          const RawVideoFormat& format, const std::string& palette,
                                          const std::string& output,
                                          const std::optional<RepeatedTicks>& repeats) {
  std::vector<std::string> command = Start(ffmpeg, format);
  // A "%" in the name is no frame-number pattern here.
  Append(command, {"-f", "image2", "-pattern_type", "none", "-i"});
  command.push_back(FileArgument(palette));
  // The comparison needs planes; the palette wants BGRA again.
  command.push_back("-lavfi");
  const std::string kept =
      repeats ? std::string("format=gbrp,") + kDropRepeats + ",format=bgra," : std::string();
  command.push_back("[0:v]" + kept + GifScale(settings, format) +
                    "null[kept];[kept][1:v]paletteuse=dither=none");
  if (repeats) {
    AppendRepeatTiming(command, format, *repeats);
    // The GIF muxer gives the last frame the delay before it unless told; its times are whole
    // hundredths, rounded.
    const auto hundredths = [&](int64_t tick) {
      const double exact =
          static_cast<double>(tick) * format.fps_denominator * 100.0 / format.fps_numerator;
      return std::llround(exact);
    };
    const long long delay = hundredths(repeats->end) - hundredths(repeats->last_start);
    command.push_back("-final_delay");
    command.push_back(std::to_string(std::clamp<long long>(delay, 0, 65535)));
  }
  Append(command, {"-f", "gif", "-y"});
  command.push_back(FileArgument(output));
  return command;
}

}  // namespace glyphreel::cli
