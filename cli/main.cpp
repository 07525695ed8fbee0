// The glyphreel command.
#include <string>
#include <vector>

#include "command_line.h"
#include "platform.h"

int main(int argc, char** argv) {
  glyphreel::cli::platform::InstallSignalHandlers();
  return glyphreel::cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
