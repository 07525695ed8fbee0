/*
 * Finds out whether a path can be written by really opening it, and turns a failure into a
 * CommandError.
 */
#include "output_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "usage_error.h"

namespace glyphreel::cli {

std::string SystemReason() { return std::strerror(errno); }

void CheckWritable(const std::string& path) {
  std::error_code error;
  const bool existed = std::filesystem::exists(path, error);
  errno = 0;
  // An existing file is opened without being truncated; only a missing one is created, and removed
  // again below.
  std::FILE* file = std::fopen(path.c_str(), existed ? "r+b" : "wb");
  if (!file) {
    throw CommandError("cannot write '" + path +
                       "': " + (errno != 0 ? SystemReason() : std::string("it cannot be opened")));
  }
  std::fclose(file);
  if (!existed) std::remove(path.c_str());
}

}  // namespace glyphreel::cli
