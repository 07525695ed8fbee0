#pragma once
// `glyphreel unwrap`: a movie that a tool wrapped whole in one zlib stream (the file begins with
// a zlib header: 0x78 0x9C at the default level, 0x78 0x01, 0x78 0x5E or 0x78 0xDA at others) is
// inflated back into the plain movie inside it, which the plug-in reads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace glyphreel {

// The plug-in reads movie files below 2 GiB; an unwrapped movie larger than that is of no use
// and is most likely a zlib bomb, so inflating stops there.
inline constexpr uint64_t kMaxUnwrappedBytes = (uint64_t{1} << 31) - 1;

// Whether two bytes open a zlib stream: deflate with a window of at most 32 KiB, and a check
// that makes the pair a multiple of 31. A few plain CCMVs begin so too (376 frames is 0x78 0x01).
bool IsZlibHeader(uint8_t cmf, uint8_t flg);

// Whether `data` is most likely a movie wrapped in zlib: a zlib header, and a start that
// inflates, without an error, to at least a movie header's first words with a grid of at least
// one cell. Only the first bytes are looked at; a plain movie practically never passes.
bool LooksZlibWrapped(const uint8_t* data, size_t size);

// The same for the first bytes of the file at `path`; false when it cannot be read.
bool FileLooksZlibWrapped(const std::string& path);

struct UnwrapResult {
  uint64_t input_bytes = 0;
  uint64_t output_bytes = 0;
  uint64_t ignored_trailing_bytes = 0;  // after the end of the zlib stream
};

// Inflates into `output`.partial, which takes the name `output` only when complete. Throws
// ToolFailure (leaving neither, and an `output` that was there before untouched) for a file
// that does not begin with a zlib header, a damaged or cut-off stream, a result above `limit`
// bytes, a read or write failure, or Interrupted when `stop_requested` answers true.
UnwrapResult UnwrapMovie(const std::string& input, const std::string& output,
                         const std::function<bool()>& stop_requested,
                         uint64_t limit = kMaxUnwrappedBytes);

}  // namespace glyphreel
