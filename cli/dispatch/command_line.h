#pragma once
// The whole command: picks the subcommand, runs it, and turns every failure into its message on
// standard error and its exit status (0 success, 1 failure, 2 bad command line, 128 + the
// signal's number when stopped by one).
#include <string>
#include <vector>

namespace glyphreel::cli {

int RunCommandLine(const std::vector<std::string>& args);

}  // namespace glyphreel::cli
