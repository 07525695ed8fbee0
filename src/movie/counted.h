#pragma once
// "1 byte", "2 bytes": numbers in messages with the noun that fits them.
#include <cstdint>
#include <string>

namespace glyphreel {

inline std::string Counted(int64_t n, const char* singular, const char* plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

}  // namespace glyphreel
