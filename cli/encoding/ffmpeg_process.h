#pragma once
// One ffmpeg program run by the command: started with the words that say what to install when
// it is missing, and its failure reported with its exit status and the end of its own words.
#include <memory>
#include <string>
#include <vector>

#include "errors/command_errors.h"
#include "platform/platform.h"

namespace glyphreel::cli {

// Throws CommandError when the program cannot be started; `gif`: it was wanted for a GIF, which
// its message then names.
std::unique_ptr<platform::ChildProcess> StartFfmpeg(const std::vector<std::string>& command,
                                                    bool gif = false);

// "WHAT (ffmpeg exit status N):" and the end of what it wrote on its standard error; waits for
// the program to end first.
CommandError FfmpegFailure(platform::ChildProcess& ffmpeg, const std::string& what);

}  // namespace glyphreel::cli
