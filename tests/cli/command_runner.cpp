/*
 * Starts the command with fork and execv, so no shell interprets the arguments, and turns its wait
 * status into a CommandResult. RunGlyphreel drains standard output through a pipe before it waits,
 * while RunningCommand sends both streams to a file and leaves the child running until Wait or the
 * destructor reaps it.
 */
#include "command_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace glyphreel::cli {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The pointers borrow the strings in args, which must outlive the result; execv needs the closing
// null.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(GLYPHREEL_COMMAND)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Retries when a signal interrupts waitpid. A child killed by a signal keeps exit_code at -1.
CommandResult Finish(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  CommandResult result;
  if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  } else {
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace

CommandResult RunGlyphreel(const std::vector<std::string>& args, const CommandSetup& setup) {
  // Standard output through a pipe (so that it can be closed early), standard error into a file.
  char error_file[] = "/tmp/glyphreel-cli-errors-XXXXXX";
  const int err = mkstemp(error_file);
  int out[2];
  if (err < 0 || pipe(out) != 0) throw std::runtime_error("cannot set up the command's output");
  std::vector<char*> argv = Argv(args);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[0]), close(out[1]), close(err);
    for (const auto& [name, value] : setup.environment) setenv(name.c_str(), value.c_str(), 1);
    execv(argv[0], argv.data());
    // Reached only if execv fails; _exit skips the exit handlers and buffers copied from the test
    // process.
    _exit(127);
  }
  // While the parent held this write end, read would never see the end of the output.
  close(out[1]);
  close(err);
  std::string output;
  char buffer[65536];
  // The limit is tested between reads, so a limit of 100 may still collect a whole buffer.
  while (setup.close_output_after < 0 ||
         static_cast<long>(output.size()) < setup.close_output_after) {
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, got);
  }
  // Closed before waiting, so that a child still writing gets an error and does not block on a
  // full pipe.
  close(out[0]);
  CommandResult result = Finish(pid);
  result.out = std::move(output);
  result.err = ReadFile(error_file);
  unlink(error_file);
  return result;
}

RunningCommand::RunningCommand(const std::vector<std::string>& args, const std::string& output_file)
    : output_file_(output_file) {
  std::vector<char*> argv = Argv(args);
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
}

RunningCommand::~RunningCommand() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Finish(pid_);
  }
}

void RunningCommand::Signal(int signal) { kill(pid_, signal); }

CommandResult RunningCommand::Wait() {
  CommandResult result = Finish(pid_);
  // Keeps the destructor from signalling a process that was already reaped.
  pid_ = -1;
  result.err = ReadFile(output_file_);
  return result;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    // Makes start pass the end after the last entry; npos + 1 would wrap to 0 and loop forever.
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace glyphreel::cli
