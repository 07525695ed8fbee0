#pragma once
// The failures of the tools that read and write files for their user (unwrap, repair, the files
// they write, the command's renders), worded without a speaker: the face that runs a tool puts
// its own name in front ("glyphreel: " in the command, nothing in the browser's page).
#include <stdexcept>
#include <string>

namespace glyphreel {

class ToolFailure : public std::runtime_error {
 public:
  explicit ToolFailure(const std::string& message) : std::runtime_error(message) {}
};

// The user asked the work to stop; it leaves nothing half-written behind.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("interrupted") {}
};

}  // namespace glyphreel
