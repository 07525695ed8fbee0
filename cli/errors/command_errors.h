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

}  // namespace glyphreel::cli
