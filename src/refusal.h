#pragma once
// The error that the host-free parts of the system (movie decoding, game text files, the cell
// renderer) raise. Its text is the full user message, starting with "Glyphreel: "; the code that
// speaks to the host turns it into the host's error with one ThrowError("%s", what()).
#include <stdexcept>
#include <string>

namespace glyphreel {

class Refusal : public std::runtime_error {
 public:
  explicit Refusal(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace glyphreel
