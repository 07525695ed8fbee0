#pragma once
// Keeps the end of a child's error output: enough lines to see why it failed, never the whole
// of a chatty log.
#include <cstddef>
#include <mutex>
#include <string>

namespace glyphreel::cli {

class ErrorTail {
 public:
  explicit ErrorTail(size_t keep_bytes = 8192, size_t keep_lines = 20)
      : keep_bytes_(keep_bytes), keep_lines_(keep_lines) {}

  void Append(const char* data, size_t size);
  // The last whole lines kept, without a trailing line end.
  std::string Text() const;

 private:
  const size_t keep_bytes_;
  const size_t keep_lines_;
  mutable std::mutex mutex_;
  std::string text_;
  bool cut_ = false;  // something before text_ was dropped
};

}  // namespace glyphreel::cli
