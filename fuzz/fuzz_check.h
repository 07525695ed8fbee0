#pragma once
// What a fuzz target found wrong: printed, then the process is stopped so that libFuzzer keeps
// the input (and a corpus replay under GoogleTest fails on the file that shows it).
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition, what)                                                           \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", __FILE__, __LINE__, #condition, \
                   std::string(what).c_str());                                                \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

namespace glyphreel::fuzz {

inline bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A message of the plug-in's: its own words, or a host filter's failure under the line that
// marks it as one (a tileset image the host's reader refused).
inline bool IsPluginMessage(const std::string& text) {
  return StartsWith(text, "Glyphreel: ") || StartsWith(text, "Glyphreel internal error:\n");
}

}  // namespace glyphreel::fuzz
