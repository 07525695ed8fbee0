/*
 * Stores each distinct text once, under a lock, and returns its lasting pointer.
 */
#include "plugin/c_face/kept_messages.h"

namespace glyphreel {

const char* KeptMessages::Keep(const std::string& message) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return messages_.insert(message).first->c_str();
}

}  // namespace glyphreel
