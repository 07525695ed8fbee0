#pragma once
// Little-endian words out of the movie bytes. Callers check the bounds first; these only assemble.
#include <cstddef>
#include <cstdint>

namespace glyphreel {

inline uint32_t ReadUnsignedWord(const uint8_t* data, size_t offset) {
  return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
         static_cast<uint32_t>(data[offset + 2]) << 16 |
         static_cast<uint32_t>(data[offset + 3]) << 24;
}

inline int32_t ReadSignedWord(const uint8_t* data, size_t offset) {
  // Two's complement reinterpretation without relying on implementation-defined conversion.
  const uint32_t word = ReadUnsignedWord(data, offset);
  return word <= 0x7FFFFFFFu ? static_cast<int32_t>(word) : -static_cast<int32_t>(~word) - 1;
}

}  // namespace glyphreel
