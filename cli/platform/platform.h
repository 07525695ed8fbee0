#pragma once
// The few things that differ between POSIX systems and Windows: terminals, signals, where this
// program lives, and running ffmpeg as a child process. Everything else in the command is
// portable C++.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace glyphreel::cli::platform {

bool IsTerminal(std::FILE* stream);
// The width in columns of the terminal `stream` writes to, or 0 when it is none or won't say.
int TerminalColumns(std::FILE* stream);

// Standard output carries raw frames: no newline translation.
void UseBinaryStandardOutput();

// Messages name files in UTF-8: a Windows console shows UTF-8 while the command runs and gets its
// own code page back when it ends. Nothing elsewhere, where terminals take the bytes as they are.
void ShowUtf8OnConsole();

// The command's arguments (without the program's name) as UTF-8, from main's: on Windows from the
// system's own UTF-16 command line, so that a name in any script arrives whole.
std::vector<std::string> CommandArguments(int argc, char** argv);

// The full path of the running executable, or "" when the system won't say.
std::string ExecutablePath();

// SIGINT and SIGTERM (Ctrl+C and the console's close events on Windows) only set a flag that
// the render loops poll; a reader that goes away makes writes fail instead of killing us.
void InstallSignalHandlers();
// The signal that asked us to stop, or 0.
int StopSignal();
// Helper threads call this so that a stop signal reaches the thread that writes, whose blocked
// write it then interrupts.
void BlockStopSignalsInThisThread();
// The exit status that a program stopped by `signal` conventionally reports (128 + signal).
int ExitStatusForSignal(int signal);

// The processors this process may run on: those of its CPU affinity, fewer where its container
// has a CPU quota (cgroup v2 cpu.max, v1 cpu.cfs_quota_us); at least 1. Every default count of
// threads and segments starts here: a process confined to 2 of 15 processors, by taskset or a
// container, works as on 2.
int UsableProcessors();

// The processors a quota of `quota` microseconds of processor time in every `period` grants,
// rounded up; 0 for no quota (either not above 0).
int ProcessorsOfQuota(int64_t quota, int64_t period);
// The same from the text of a cgroup v2 cpu.max ("150000 100000"; "max 100000" is no quota).
int ProcessorsOfCpuMax(const std::string& text);

// Gives the pages of freed memory back to the system where the allocator keeps them (glibc keeps
// a heap per thread, each as large as its thread ever needed): a long render's memory then stays
// what it uses.
void ReturnFreeMemory();

// How ffmpeg is usually installed here, for the message that it is missing.
const char* FfmpegInstallHint();

// The system could not start the program because it was not found.
class ProgramNotFound : public std::runtime_error {
 public:
  explicit ProgramNotFound(const std::string& program)
      : std::runtime_error(program + " not found") {}
};

struct ExitStatus {
  bool by_signal = false;
  int code = 0;  // the exit code, or the signal's number
  bool Success() const { return !by_signal && code == 0; }
  std::string Describe() const;
};

// A program started with an argument vector (never through a shell), looked up on PATH, whose
// standard input is a pipe from us and whose standard error we keep the end of.
class ChildProcess {
 public:
  // Throws ProgramNotFound, or std::runtime_error for other failures to start it.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv);
  virtual ~ChildProcess() = default;

  // False when the child no longer reads (it exited or closed its input) or a stop signal
  // arrived while we waited.
  virtual bool Write(const void* data, size_t size) = 0;
  virtual void CloseInput() = 0;
  // Closes the input if still open, waits for the child to end and for its error output.
  virtual ExitStatus Wait() = 0;
  // Asks the child to end now (for an interrupted render).
  virtual void Terminate() = 0;
  // The last lines the child wrote to its standard error; complete once Wait returned.
  virtual std::string ErrorTail() const = 0;
};

}  // namespace glyphreel::cli::platform
