#include "encoding/ffmpeg_process.h"

#include <stdexcept>

namespace glyphreel::cli {

std::unique_ptr<platform::ChildProcess> StartFfmpeg(const std::vector<std::string>& command) {
  try {
    return platform::ChildProcess::Start(command);
  } catch (const platform::ProgramNotFound&) {
    throw CommandError("'" + command[0] + "' was not found: video output needs ffmpeg (" +
                       platform::FfmpegInstallHint() +
                       ") or --ffmpeg PROGRAM; PNG frames (-o frames/%05d.png) and raw frames "
                       "(-o -) need no ffmpeg");
  } catch (const std::runtime_error& error) {
    throw CommandError(error.what());
  }
}

CommandError FfmpegFailure(platform::ChildProcess& ffmpeg, const std::string& what) {
  const platform::ExitStatus status = ffmpeg.Wait();
  std::string message = what + " (ffmpeg " + status.Describe() + ")";
  const std::string tail = ffmpeg.ErrorTail();
  if (!tail.empty()) message += ":\n" + tail;
  return CommandError(message);
}

}  // namespace glyphreel::cli
