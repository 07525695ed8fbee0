#pragma once
// Texts handed to a host that keeps only the pointer, such as a C filter's frame errors: each
// stays where it was first put for as long as the store lives, so a thread may still be reading
// one while others fail, with the same text or another, on any thread.
#include <mutex>
#include <set>
#include <string>

namespace glyphreel {

class KeptMessages {
 public:
  // The lasting copy of `message`: the same pointer for the same text. Raises std::bad_alloc.
  const char* Keep(const std::string& message);

 private:
  std::mutex mutex_;
  std::set<std::string> messages_;  // a set's elements never move
};

}  // namespace glyphreel
