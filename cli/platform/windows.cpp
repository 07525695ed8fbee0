// Windows side of platform.h: console handles, the console control handler, GetModuleFileName,
// CreateProcess with pipes and the process's affinity mask. Paths and arguments are UTF-8 text
// inside the command and the system's UTF-16 at its edges (files/file_name.h).
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "files/file_name.h"
#include "platform/error_tail.h"
#include "platform/platform.h"

namespace glyphreel::cli::platform {
namespace {

std::atomic<int> stop_signal{0};

// The numbers a POSIX shell would show, so exit statuses read the same on both systems.
constexpr int kInterrupt = 2;
constexpr int kTerminate = 15;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  stop_signal = (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ? kInterrupt : kTerminate;
  return TRUE;
}

// One argument quoted the way the C runtime splits a command line back into argv.
std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = 2 * backslashes + 1;
    quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

class WindowsChild final : public ChildProcess {
 public:
  WindowsChild(HANDLE process, HANDLE input, HANDLE errors)
      : process_(process), input_(input), errors_(errors) {
    try {
      reader_ = std::thread([this] { ReadErrors(); });
    } catch (...) {
      CloseHandle(errors_);
      Terminate();
      Wait();
      throw;
    }
  }

  ~WindowsChild() override {
    if (!waited_) {
      Terminate();
      Wait();
    }
    CloseHandle(process_);
  }

  bool Write(const void* data, size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      if (input_ == nullptr || stop_signal != 0) return false;
      const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(input_, bytes, chunk, &written, nullptr)) return false;
      bytes += written;
      size -= written;
    }
    return true;
  }

  void CloseInput() override {
    if (input_ != nullptr) CloseHandle(input_);
    input_ = nullptr;
  }

  ExitStatus Wait() override {
    CloseInput();
    if (!waited_) {
      WaitForSingleObject(process_, INFINITE);
      DWORD code = 0;
      GetExitCodeProcess(process_, &code);
      status_.code = static_cast<int>(code);
      waited_ = true;
      if (reader_.joinable()) reader_.join();
    }
    return status_;
  }

  void Terminate() override {
    if (!waited_) TerminateProcess(process_, 1);
  }

  std::string ErrorTail() const override { return tail_.Text(); }

 private:
  void ReadErrors() {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(errors_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      tail_.Append(buffer, got);
    }
    CloseHandle(errors_);
  }

  HANDLE process_;
  HANDLE input_;
  HANDLE errors_;
  std::thread reader_;
  cli::ErrorTail tail_;
  bool waited_ = false;
  ExitStatus status_;
};

}  // namespace

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

int TerminalColumns(std::FILE* stream) {
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void UseBinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

void ShowUtf8OnConsole() {
  static UINT console_code_page = 0;
  console_code_page = GetConsoleOutputCP();
  if (console_code_page == 0 || console_code_page == CP_UTF8) return;  // no console, or UTF-8
  // The console is the user's, shared with the shell that started us: its code page goes back.
  if (SetConsoleOutputCP(CP_UTF8)) std::atexit([] { SetConsoleOutputCP(console_code_page); });
}

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) return files::Utf8OfWide(path.substr(0, length));
    if (path.size() >= 32768) return std::string();  // longer than any path the system allows
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> CommandArguments(int, char**) {
  // The ANSI argv would turn every character outside the code page into '?': the system's UTF-16
  // command line, read as the C runtime reads it, is the one that names every file.
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; words != nullptr && i < count; ++i)
    arguments.push_back(files::Utf8OfWide(words[i]));
  if (words != nullptr) LocalFree(words);
  return arguments;
}

void InstallSignalHandlers() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

int StopSignal() { return stop_signal; }

int UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  int processors = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    for (; process != 0; process &= process - 1) ++processors;
  }
  if (processors == 0) processors = static_cast<int>(std::thread::hardware_concurrency());
  return processors > 0 ? processors : 1;
}

// The C runtime's heap gives large blocks back itself.
void ReturnFreeMemory() {}

const char* FfmpegInstallHint() { return "put the folder of ffmpeg.exe on PATH"; }

void BlockStopSignalsInThisThread() {}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv) {
  // A child inherits every inheritable handle there is when it starts: children started side by
  // side from several threads must not take each other's pipe ends, which would keep a pipe open
  // after we closed it. One start at a time, and each start's ends closed or made ours before
  // the next.
  static std::mutex starting;
  std::lock_guard<std::mutex> lock(starting);
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE input_read = nullptr, input_write = nullptr;
  HANDLE errors_read = nullptr, errors_write = nullptr;
  if (!CreatePipe(&input_read, &input_write, &inheritable, 0)) {
    throw std::runtime_error("cannot make a pipe");
  }
  if (!CreatePipe(&errors_read, &errors_write, &inheritable, 0)) {
    CloseHandle(input_read);
    CloseHandle(input_write);
    throw std::runtime_error("cannot make a pipe");
  }
  // Only the child's ends are inherited.
  SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errors_read, HANDLE_FLAG_INHERIT, 0);

  std::string command_line;
  for (const std::string& word : argv) {
    if (!command_line.empty()) command_line += ' ';
    command_line += QuoteArgument(word);
  }
  // Our names are UTF-8; the program gets them as the system's UTF-16, every character kept.
  std::wstring wide_command_line = files::WideOfUtf8(command_line);
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = errors_write;
  PROCESS_INFORMATION process;
  ZeroMemory(&process, sizeof process);
  const BOOL started =
      !wide_command_line.empty() && CreateProcessW(nullptr, &wide_command_line[0], nullptr, nullptr,
                                                   TRUE, 0, nullptr, nullptr, &startup, &process);
  const DWORD error = started ? 0 : GetLastError();
  CloseHandle(input_read);
  CloseHandle(errors_write);
  if (!started) {
    CloseHandle(input_write);
    CloseHandle(errors_read);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      throw ProgramNotFound(argv[0]);
    }
    throw std::runtime_error("cannot start " + argv[0] + ": error " + std::to_string(error));
  }
  CloseHandle(process.hThread);
  return std::make_unique<WindowsChild>(process.hProcess, input_write, errors_read);
}

}  // namespace glyphreel::cli::platform
