// The glyphreel command.
#include "dispatch/command_line.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // What the command prints is data (digests, movie facts, raw frames): the same bytes on every
  // system, with no line-end translation on Windows.
  glyphreel::cli::platform::UseBinaryStandardOutput();
  glyphreel::cli::platform::ShowUtf8OnConsole();
  glyphreel::cli::platform::InstallSignalHandlers();
  return glyphreel::cli::RunCommandLine(glyphreel::cli::platform::CommandArguments(argc, argv));
}
