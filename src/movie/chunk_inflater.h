#pragma once
// Inflation of one CMV chunk: each chunk is a zlib stream of its own.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace glyphreel {

// Bytes the output buffer starts with and grows by whenever inflation runs out of room.
inline constexpr size_t kInflateStep = 65536;

// Inflates the `length` bytes at `compressed` as one complete zlib stream and returns exactly the
// bytes it inflated to; bytes after the stream's end are ignored. `chunk_offset` (the chunk's
// position in the movie) only names the chunk in messages. Raises Refusal when the stream cannot
// be set up, is corrupt, or ends before its end marker; lets std::bad_alloc through. The zlib
// stream is ended on every way out.
std::vector<uint8_t> InflateChunk(const uint8_t* compressed, uint32_t length,
                                  uint64_t chunk_offset);

}  // namespace glyphreel
