#include "ffmpeg_command.h"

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

// Video encoders want even sides; pad with black rather than scale, so no pixel is resampled.
// The picture is converted to full-resolution chroma (4:4:4) with the matrix tagged, so that
// one-pixel strokes keep their colour and players decode them as they were encoded.
std::string VideoFilter(const RawVideoFormat& format) {
  std::string filter;
  if (format.width % 2 != 0 || format.height % 2 != 0) {
    filter = "pad=" + std::to_string(format.width + format.width % 2) + ":" +
             std::to_string(format.height + format.height % 2) + ",";
  }
  return filter + "scale=out_color_matrix=bt709:out_range=tv,format=yuv444p";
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

std::vector<std::string> EncodeCommand(const std::string& ffmpeg, VideoContainer container,
                                       const RawVideoFormat& format, const std::string& output) {
  std::vector<std::string> command = Start(ffmpeg, format);
  command.push_back("-vf");
  command.push_back(VideoFilter(format));
  Append(command, {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                   "-color_range", "tv"});
  switch (container) {
    case VideoContainer::kMp4:
      Append(command, {"-c:v", "libx264", "-crf", "16", "-movflags", "+faststart", "-f", "mp4"});
      break;
    case VideoContainer::kMkv:
      Append(command, {"-c:v", "libx264", "-crf", "16", "-f", "matroska"});
      break;
    case VideoContainer::kWebm:
      Append(command,
             {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-row-mt", "1", "-f", "webm"});
      break;
    case VideoContainer::kGif:
      break;  // GifEncodeCommand
  }
  command.push_back("-y");
  command.push_back(FileArgument(output));
  return command;
}

std::vector<std::string> GifPaletteCommand(const std::string& ffmpeg, const RawVideoFormat& format,
                                           const std::string& palette) {
  std::vector<std::string> command = Start(ffmpeg, format);
  // Every colour of every frame counts, and no slot is kept back for transparency: up to 256
  // colours come through exactly.
  Append(command, {"-vf", "palettegen=max_colors=256:stats_mode=full:reserve_transparent=0",
                   "-frames:v", "1", "-update", "1", "-f", "image2", "-y"});
  command.push_back(FileArgument(palette));
  return command;
}

std::vector<std::string> GifEncodeCommand(const std::string& ffmpeg, const RawVideoFormat& format,
                                          const std::string& palette, const std::string& output) {
  std::vector<std::string> command = Start(ffmpeg, format);
  // A "%" in the name is no frame-number pattern here.
  Append(command, {"-f", "image2", "-pattern_type", "none", "-i"});
  command.push_back(FileArgument(palette));
  Append(command, {"-lavfi", "[0:v][1:v]paletteuse=dither=none", "-f", "gif", "-y"});
  command.push_back(FileArgument(output));
  return command;
}

}  // namespace glyphreel::cli
