// POSIX side of platform.h: isatty, sigaction, /proc/self/exe, posix_spawnp with pipes, and the
// processors of sched_getaffinity and the cgroup's CPU quota.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/error_tail.h"
#include "platform/platform.h"

// Handed to posix_spawnp so that the child gets our environment.
extern char** environ;

namespace glyphreel::cli::platform {
namespace {

// Written by the signal handler, hence the type. Nothing sets it back to 0, so once a stop is
// asked for, every later interrupted write gives up too.
volatile sig_atomic_t stop_signal = 0;

void OnStopSignal(int signal) { stop_signal = signal; }

// Owns the process id and our two pipe ends: CloseInput closes the input, and the reader thread
// closes the error end when it finishes. waited_ records that the child has been reaped; after
// that its id must not be used, since the system may give it to another process.
class PosixChild final : public ChildProcess {
 public:
  // The reader starts at once, because a child blocked on a full error pipe would stop reading its
  // input and our writes would hang. It starts in the body, not the initializer list, since it
  // uses tail_, which is declared after reader_.
  PosixChild(pid_t pid, int input, int errors) : pid_(pid), input_(input), errors_(errors) {
    try {
      reader_ = std::thread([this] { ReadErrors(); });
    } catch (...) {
      ::close(errors_);
      // The destructor does not run for a constructor that throws, so the child is ended and
      // reaped here.
      Terminate();
      Wait();
      throw;
    }
  }

  ~PosixChild() override {
    if (!waited_) {
      Terminate();
      Wait();
    }
  }

  bool Write(const void* data, size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      if (input_ < 0) return false;
      // A pipe may take only part of the data; the loop goes on from the first byte not yet
      // written.
      const ssize_t written = ::write(input_, bytes, size);
      if (written < 0) {
        // A stop signal interrupts a write that waits for a slow reader.
        if (errno == EINTR && stop_signal == 0) continue;
        return false;  // EPIPE: the child is gone or closed its input
      }
      bytes += written;
      size -= static_cast<size_t>(written);
    }
    return true;
  }

  void CloseInput() override {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  ExitStatus Wait() override {
    // Must come before waitpid: a child that reads to the end of its input would otherwise never
    // exit, and both sides would wait forever.
    CloseInput();
    if (!waited_) {
      int status = 0;
      // A stop signal can interrupt the wait as well; trying again keeps the child from being left
      // unreaped.
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      waited_ = true;
      if (WIFSIGNALED(status)) {
        status_.by_signal = true;
        status_.code = WTERMSIG(status);
      } else {
        status_.code = WEXITSTATUS(status);
      }
      // Joined last, so that the error tail is complete when Wait returns. The reader ends once no
      // process holds the pipe's write end.
      if (reader_.joinable()) reader_.join();
    }
    return status_;
  }

  void Terminate() override {
    if (!waited_) ::kill(pid_, SIGTERM);
  }

  std::string ErrorTail() const override { return tail_.Text(); }

 private:
  void ReadErrors() {
    // The mask belongs to the thread, so this has to run on the reader itself.
    BlockStopSignalsInThisThread();
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(errors_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      tail_.Append(buffer, static_cast<size_t>(got));
    }
    ::close(errors_);
  }

  const pid_t pid_;
  int input_;
  const int errors_;
  std::thread reader_;
  cli::ErrorTail tail_;
  bool waited_ = false;
  ExitStatus status_;
};

// Both ends close on exec, so a child never holds another child's pipe open.
void MakePipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return file ? text.str() : std::string();
}

// The folders from `leaf` up to `root`, both included: a quota set on any ancestor applies too.
std::vector<std::string> FoldersUp(const std::string& root, std::string leaf) {
  // For root "/sys/fs/cgroup" and leaf "/a/b" this gives "/sys/fs/cgroup/a/b", "/sys/fs/cgroup/a"
  // and "/sys/fs/cgroup". A leaf of "/" names the root twice, which does not change a minimum.
  std::vector<std::string> folders;
  while (leaf.size() > 1 && leaf.back() == '/') leaf.pop_back();
  for (;;) {
    folders.push_back(root + leaf);
    const size_t slash = leaf.rfind('/');
    if (leaf.empty() || slash == std::string::npos) break;
    leaf.resize(slash);
  }
  return folders;
}

// The smallest CPU quota over this process's cgroup and its ancestors, v2 and v1, in processors;
// 0 when none is set. Inside a container the cgroup's own folder is also the mount's root.
int QuotaProcessors() {
  int lowest = 0;
  // 0 stands for no quota on both sides: it never replaces a found value, and the first real quota
  // replaces it.
  const auto take = [&](int processors) {
    if (processors > 0 && (lowest == 0 || processors < lowest)) lowest = processors;
  };
  std::istringstream lines(FileText("/proc/self/cgroup"));
  std::string line;
  while (std::getline(lines, line)) {
    // ID:CONTROLLERS:PATH; v2 has ID 0 and no controllers.
    const size_t first = line.find(':');
    // Only the first two colons split the line, so a path may contain more. "0::/a" gives no
    // controllers and the path "/a".
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty()) {
      for (const std::string& folder : FoldersUp("/sys/fs/cgroup", path)) {
        take(ProcessorsOfCpuMax(FileText(folder + "/cpu.max")));
      }
      continue;
    }
    std::istringstream names(controllers);
    std::string name;
    // Compared name by name: "cpu,cpuacct" matches, while "cpuset" does not.
    while (std::getline(names, name, ',')) {
      if (name != "cpu") continue;
      // The controller may be mounted under either name. Files missing under one of them read as
      // empty, fail the number parsing and add nothing.
      for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
        for (const std::string& folder : FoldersUp(mount, path)) {
          std::istringstream quota(FileText(folder + "/cpu.cfs_quota_us"));
          std::istringstream period(FileText(folder + "/cpu.cfs_period_us"));
          int64_t q = 0, p = 0;
          if (quota >> q && period >> p) take(ProcessorsOfQuota(q, p));
        }
      }
    }
  }
  return lowest;
}

}  // namespace

int UsableProcessors() {
  // hardware_concurrency may answer 0 when it does not know.
  int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // When the call fails, the hardware count above stays in use.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    processors = CPU_COUNT(&allowed);
  }
  const int quota = QuotaProcessors();
  // A quota can only lower the count: with 4 allowed processors, a quota of 2 gives 2 and a quota
  // of 8 leaves 4.
  if (quota > 0) processors = std::min(processors, quota);
#endif
  return std::max(processors, 1);
}

void ReturnFreeMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

int TerminalColumns(std::FILE* stream) {
  struct winsize size;
  std::memset(&size, 0, sizeof size);
  // Fails for a file or a pipe, which is how redirected output ends up with 0.
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void UseBinaryStandardOutput() {}

void ShowUtf8OnConsole() {}

std::vector<std::string> CommandArguments(int argc, char** argv) {
  // Needs argc to be at least 1, as the range starts after the program's name.
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::string ExecutablePath() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  return std::string(path, static_cast<size_t>(length));
}

void InstallSignalHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked write returns so that we notice the stop
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

int StopSignal() { return stop_signal; }

const char* FfmpegInstallHint() { return "on Debian: apt-get install ffmpeg"; }

void BlockStopSignalsInThisThread() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv) {
  int input[2];
  int errors[2];
  // Index 0 of a pipe is its read end: the child takes input[0] and errors[1], and we keep
  // input[1] and errors[0].
  MakePipe(input);
  try {
    MakePipe(errors);
  } catch (...) {
    ::close(input[0]);
    ::close(input[1]);
    throw;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not close on exec, unlike the pipe ends themselves, so the child
  // keeps just these two. Its standard output stays ours.
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  // We ignore SIGPIPE; the child should get the usual behaviour back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> pointers;
  // The pointers refer to argv's own strings, which outlive the call; posix_spawnp does not change
  // them despite the char* type.
  for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  pid_t pid = 0;
  const int result =
      ::posix_spawnp(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
  // This cleanup serves success and failure alike. If we kept the child's ends open, the reader
  // would never see the end of errors, and a write to a dead child would not fail with EPIPE.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(input[0]);
  ::close(errors[1]);
  if (result != 0) {
    ::close(input[1]);
    ::close(errors[0]);
    // posix_spawnp returns the error number instead of setting errno.
    if (result == ENOENT) throw ProgramNotFound(argv[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(result));
  }
  return std::make_unique<PosixChild>(pid, input[1], errors[0]);
}

}  // namespace glyphreel::cli::platform
