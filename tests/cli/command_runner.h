#pragma once
// Runs the built glyphreel command as a child process, as a user's shell would, and collects
// what it printed and how it ended.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace glyphreel::cli {

struct CommandResult {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

struct CommandSetup {
  std::map<std::string, std::string> environment;  // variables to set (or replace)
  // Standard output goes into a pipe that is closed after this many bytes (-1: read it all).
  long close_output_after = -1;
};

CommandResult RunGlyphreel(const std::vector<std::string>& args, const CommandSetup& setup = {});

// A command left running, for the tests that stop it.
class RunningCommand {
 public:
  RunningCommand(const std::vector<std::string>& args, const std::string& output_file);
  ~RunningCommand();
  void Signal(int signal);
  CommandResult Wait();

 private:
  pid_t pid_ = -1;
  std::string output_file_;
};

// Whether a program of that name is on PATH.
bool OnPath(const std::string& program);

}  // namespace glyphreel::cli
