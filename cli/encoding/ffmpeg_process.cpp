#include "encoding/ffmpeg_process.h"

#include <stdexcept>

#include "encoding/builtin_encoder.h"

namespace glyphreel::cli {

namespace {

// Why this video wanted the ffmpeg program that is not there, and what needs none.
std::string FfmpegNotFound(const std::string& program, bool gif) {
  const std::string missing = "'" + program + "' was not found: ";
  const std::string install = std::string(": install one (") + platform::FfmpegInstallHint() +
                              ") or give --ffmpeg PROGRAM; ";
  const std::string others = "PNG frames (-o frames/%05d.png) and raw frames (-o -) need none";
  // Tested before `gif`: without a built-in encoder every video needs the program, so the GIF
  // wording would add nothing.
  if (!HasBuiltInEncoder()) {
    return missing + "this build encodes videos with an ffmpeg program" + install + others;
  }
  if (gif) {
    return missing + "this GIF is made by an ffmpeg program" + install + "MP4, MKV and WebM, " +
           others;
  }
  return missing + "--ffmpeg names the ffmpeg program to encode with; without --ffmpeg, MP4, " +
         "MKV and WebM are encoded inside the command";
}

}  // namespace

std::unique_ptr<platform::ChildProcess> StartFfmpeg(const std::vector<std::string>& command,
                                                    bool gif) {
  try {
    return platform::ChildProcess::Start(command);
  } catch (const platform::ProgramNotFound&) {
    throw CommandError(FfmpegNotFound(command[0], gif));
  } catch (const std::runtime_error& error) {
    // A start broken off by the stop signal (Wine's reports an internal error) is the stop's
    // doing: the render ends as interrupted, not as a failure of ffmpeg's.
    if (platform::StopSignal() != 0) throw Interrupted();
    throw CommandError(error.what());
  }
}

CommandError FfmpegFailure(platform::ChildProcess& ffmpeg, const std::string& what) {
  const platform::ExitStatus status = ffmpeg.Wait();
  std::string message = what + " (ffmpeg " + status.Describe() + ")";
  const std::string tail = ffmpeg.ErrorTail();
  // When ffmpeg wrote nothing, the message ends at the exit status, without a dangling colon.
  if (!tail.empty()) message += ":\n" + tail;
  return CommandError(message);
}

}  // namespace glyphreel::cli
