#pragma once
// The command's errors, at its ground floor: every part of it may raise them.
#include <stdexcept>
#include <string>

#include "tool_failure.h"

namespace glyphreel::cli {

// What a failure for want of memory says, wherever the command meets it.
inline constexpr char kOutOfMemory[] = "out of memory";

// A mistake in the command line: reported with a pointer to --help, exit status 2.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// A failure while running: reported as "glyphreel: <message>", exit status 1. The same class as
// the failures of the file tools the command shares with the browser, so each is told once.
using CommandError = ToolFailure;

// A message of the host or the plug-in, copied out of the host's keeping. The plug-in's own
// messages (they begin "Glyphreel") are shown as they are, any hint of ours on the lines after.
class HostError : public std::runtime_error {
 public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace glyphreel::cli
