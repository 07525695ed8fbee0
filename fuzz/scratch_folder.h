#pragma once
// A folder for a target's files, under /dev/shm when there is one, removed at exit, and the
// reading and writing of whole files in it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace glyphreel::fuzz {

// A new folder named `name`-XXXXXX under /dev/shm (or TMPDIR, or /tmp).
inline std::string MakeTempFolder(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                    : tmp                         ? tmp
                                                                  : "/tmp") +
                        "/" + name + "-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "mkdtemp " + pattern);
  return pattern;
}

// Removes `folder` and all in it when the process exits (the targets keep their fixtures to the
// end, so no destructor would).
inline void RemoveAtExit(const std::string& folder) {
  static std::vector<std::string>* folders = [] {
    std::atexit([] {
      for (const std::string& f : *folders) {
        std::error_code error;
        std::filesystem::remove_all(f, error);
      }
    });
    return new std::vector<std::string>;
  }();
  folders->push_back(folder);
}

inline const std::string& ScratchFolder() {
  static const std::string* folder = [] {
    auto* made = new std::string(MakeTempFolder("glyphreel-fuzz"));
    RemoveAtExit(*made);
    return made;
  }();
  return *folder;
}

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr, "cannot write " + path + ": " + std::strerror(errno));
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size,
             "cannot write " + path + ": " + std::strerror(errno));
  FUZZ_CHECK(std::fclose(file) == 0, "cannot write " + path + ": " + std::strerror(errno));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace glyphreel::fuzz
