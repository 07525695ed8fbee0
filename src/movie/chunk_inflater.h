#pragma once
// Inflation of one CMV chunk: each chunk is a zlib stream of its own.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace glyphreel {

// Bytes the output buffer starts with and grows by whenever inflation runs out of room.
inline constexpr size_t kInflateStep = 65536;

// Every function here reads the `length` bytes at `compressed` as one complete zlib stream;
// bytes after the stream's end are ignored. `chunk_offset` (the chunk's position in the movie)
// only names the chunk in messages. They raise Refusal when the stream cannot be set up, is
// corrupt, or ends before its end marker, and let std::bad_alloc through. The zlib stream is
// ended on every way out.

// Returns exactly the bytes the stream inflates to.
std::vector<uint8_t> InflateChunk(const uint8_t* compressed, uint32_t length,
                                  uint64_t chunk_offset);

// Inflates the stream through `window` (`window_size` bytes, reused for every stretch of
// output) and returns how many bytes it inflated to, keeping none of them: a chunk is checked
// and measured in a fixed, small amount of memory.
uint64_t MeasureChunk(const uint8_t* compressed, uint32_t length, uint64_t chunk_offset,
                      uint8_t* window, size_t window_size);

// Inflates the stream into [out, out + out_size) and returns the bytes it inflated to; false
// in `fits` (and the first out_size bytes in `out`) when it inflates to more.
size_t InflateChunkInto(const uint8_t* compressed, uint32_t length, uint64_t chunk_offset,
                        uint8_t* out, size_t out_size, bool& fits);

}  // namespace glyphreel
