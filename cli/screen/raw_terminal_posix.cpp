// POSIX side of raw_terminal.h: termios, TIOCGWINSZ and poll.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "errors/command_errors.h"
#include "screen/raw_terminal.h"

namespace glyphreel::cli {
namespace {

// Alternate screen, cursor hidden; and back: colours reset, cursor shown, main screen.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Goes on after a short write, since the terminal may take only part of the bytes at once, and
// retries when a signal interrupts the call. Any other error, or a write of nothing, gives false;
// empty data gives true.
bool WriteAll(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

class PosixTerminal : public RawTerminal {
 public:
  explicit PosixTerminal(const termios& saved) : saved_(saved) {}
  ~PosixTerminal() override {
    // The length leaves out the string's closing NUL. The result is ignored, so the modes are put
    // back even if this write fails.
    WriteAll(kLeave, sizeof kLeave - 1);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }

  int Columns() const override { return Size().ws_col; }
  int Rows() const override { return Size().ws_row; }

  std::string ReadKeys(int milliseconds) override {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, milliseconds) <= 0) return "";
    // One call hands over at most 64 bytes; the rest of a longer burst waits for the next call.
    char bytes[64];
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    return got > 0 ? std::string(bytes, static_cast<size_t>(got)) : std::string();
  }

  void Write(const std::string& bytes) override {
    if (!WriteAll(bytes.data(), bytes.size())) throw CommandError("cannot write to the terminal");
  }

 private:
  static winsize Size() {
    winsize size{};
    // Asked anew at each call, so a resized window is noticed.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
      size.ws_col = 80;
      size.ws_row = 24;
    }
    return size;
  }

  termios saved_;
};

}  // namespace

std::unique_ptr<RawTerminal> RawTerminal::Open() {
  termios saved{};
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO) ||
      ::tcgetattr(STDIN_FILENO, &saved) != 0) {
    throw CommandError("play draws on a terminal: run it with its input and output on one");
  }
  termios raw = saved;
  // Keys one at a time, unechoed; Ctrl-C still a signal, which ends the player like q.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  // With both at 0 a read never blocks, which leaves the waiting to poll in ReadKeys.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) {
    throw CommandError("cannot set the terminal's modes");
  }
  // From here on the destructor restores the saved modes, even when the write below throws.
  auto terminal = std::make_unique<PosixTerminal>(saved);
  terminal->Write(kEnter);
  return terminal;
}

}  // namespace glyphreel::cli
