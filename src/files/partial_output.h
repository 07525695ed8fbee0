#pragma once
// A new file written under PATH.partial, which takes the name PATH only when complete: an
// unfinished or failed one is removed, and a file that was at PATH before stays as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace glyphreel {

class PartialOutput {
 public:
  // Throws ToolFailure when PATH.partial cannot be made.
  explicit PartialOutput(std::string path);
  ~PartialOutput();
  PartialOutput(const PartialOutput&) = delete;
  PartialOutput& operator=(const PartialOutput&) = delete;

  // Throws ToolFailure with the system's reason when the bytes cannot be written.
  void Write(const uint8_t* data, size_t size);
  uint64_t written() const { return written_; }
  // Closes the file and gives it its name; throws ToolFailure when either fails.
  void Commit();

 private:
  std::string path_;
  std::string partial_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
  uint64_t written_ = 0;
};

}  // namespace glyphreel
