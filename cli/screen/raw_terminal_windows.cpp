// Windows side of raw_terminal.h: the player is for POSIX terminals (and SSH to them) only.
#include "errors/command_errors.h"
#include "screen/raw_terminal.h"

namespace glyphreel::cli {

std::unique_ptr<RawTerminal> RawTerminal::Open() {
  throw CommandError("play needs a POSIX terminal; this Windows build has none");
}

}  // namespace glyphreel::cli
