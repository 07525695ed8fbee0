#pragma once
// `glyphreel unwrap`: a movie that a tool wrapped whole in one zlib stream (the file begins with
// 0x78 0x9C) is inflated back into the plain movie inside it, which the plug-in reads.
#include <cstdint>
#include <functional>
#include <string>

namespace glyphreel::cli {

// The plug-in reads movie files below 2 GiB; an unwrapped movie larger than that is of no use
// and is most likely a zlib bomb, so inflating stops there.
inline constexpr uint64_t kMaxUnwrappedBytes = (uint64_t{1} << 31) - 1;

struct UnwrapResult {
  uint64_t input_bytes = 0;
  uint64_t output_bytes = 0;
  uint64_t ignored_trailing_bytes = 0;  // after the end of the zlib stream
};

// Throws CommandError (and removes whatever it wrote of `output`) for a file that is not
// zlib-wrapped, a damaged or cut-off stream, a result above `limit` bytes, a read or write
// failure, or when `stop_requested` answers true.
UnwrapResult UnwrapMovie(const std::string& input, const std::string& output,
                         const std::function<bool()>& stop_requested,
                         uint64_t limit = kMaxUnwrappedBytes);

}  // namespace glyphreel::cli
