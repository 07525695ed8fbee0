#pragma once
// A mistake in the command line: reported with a pointer to --help, exit status 2.
#include <stdexcept>
#include <string>

namespace glyphreel::cli {

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// A failure while running: reported as "glyphreel: <message>", exit status 1.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& message) : std::runtime_error(message) {}
};

// The plug-in's own message (it begins "Glyphreel: "), shown as it is, with an optional hint of
// ours on the lines after it.
class PluginError : public std::runtime_error {
 public:
  explicit PluginError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace glyphreel::cli
