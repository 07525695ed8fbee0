#include "movie/chunk_inflater.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <string>

#include "refusal.h"

namespace glyphreel {
namespace {

// Owns an initialised inflate stream, so that inflateEnd runs whatever leaves the scope,
// a refusal and std::bad_alloc included.
class InflateStream {
 public:
  InflateStream(const uint8_t* input, uint32_t length, uint64_t chunk_offset)
      : length_(length), chunk_offset_(chunk_offset) {
    stream_.zalloc = Z_NULL;
    stream_.zfree = Z_NULL;
    stream_.opaque = Z_NULL;
    // zlib only reads through next_in; older headers merely lack the const.
    stream_.next_in = const_cast<Bytef*>(input);
    stream_.avail_in = length;
    const int result = inflateInit(&stream_);
    if (result != Z_OK) {
      throw Refusal("Glyphreel: Couldn't initialize decompression! inflateInit() error " +
                    std::to_string(result));
    }
  }
  ~InflateStream() { inflateEnd(&stream_); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  // Inflates into [out, out + room) and returns the bytes written; `ended` tells whether the
  // stream reached its end marker. Room of more than 4 GiB is given a piece at a time.
  size_t Inflate(uint8_t* out, size_t room, bool& ended) {
    const size_t given = std::min<size_t>(room, UINT32_MAX);
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(given);
    const int result = inflate(&stream_, Z_FINISH);
    const size_t produced = given - stream_.avail_out;
    ended = result == Z_STREAM_END;
    if (ended) return produced;
    if (result != Z_BUF_ERROR) {
      throw Refusal(std::string(kFramesUndecompressed) + " inflate() error " +
                    std::to_string(result));
    }
    // Z_FINISH reports both a full output buffer and used-up input as Z_BUF_ERROR; only the
    // first is cured by more room, the second would repeat forever.
    if (stream_.avail_out != 0) RefuseIncompleteStream();
    return produced;
  }

 private:
  [[noreturn]] void RefuseIncompleteStream() const {
    const std::string chunk = "chunk at byte offset " + std::to_string(chunk_offset_);
    if (length_ == 0) {
      throw Refusal(std::string(kFramesUndecompressed) + " The " + chunk +
                    " is empty (its length is 0), but every chunk holds a complete zlib stream");
    }
    throw Refusal(std::string(kFramesUndecompressed) + " The zlib stream of the " + chunk +
                  " ends before its end marker: the chunk is cut short");
  }

  z_stream stream_{};
  uint32_t length_;
  uint64_t chunk_offset_;
};

}  // namespace

std::vector<uint8_t> InflateChunk(const uint8_t* compressed, uint32_t length,
                                  uint64_t chunk_offset) {
  InflateStream stream(compressed, length, chunk_offset);
  std::vector<uint8_t> output(kInflateStep, 0);
  size_t produced = 0;
  for (bool ended = false;;) {
    // Never more than one step of room.
    produced += stream.Inflate(output.data() + produced, output.size() - produced, ended);
    if (ended) break;
    if (output.size() > output.max_size() - kInflateStep) throw std::bad_alloc();
    output.resize(output.size() + kInflateStep, 0);
  }
  output.resize(produced);
  return output;
}

uint64_t MeasureChunk(const uint8_t* compressed, uint32_t length, uint64_t chunk_offset,
                      uint8_t* window, size_t window_size) {
  InflateStream stream(compressed, length, chunk_offset);
  uint64_t produced = 0;
  for (bool ended = false; !ended;) produced += stream.Inflate(window, window_size, ended);
  return produced;
}

size_t InflateChunkInto(const uint8_t* compressed, uint32_t length, uint64_t chunk_offset,
                        uint8_t* out, size_t out_size, bool& fits) {
  InflateStream stream(compressed, length, chunk_offset);
  size_t produced = 0;
  bool ended = false;
  while (!ended && produced < out_size) {
    produced += stream.Inflate(out + produced, out_size - produced, ended);
  }
  if (!ended) {
    // One more byte of room tells a stream that ends exactly at out_size from a longer one.
    uint8_t spare = 0;
    fits = stream.Inflate(&spare, 1, ended) == 0 && ended;
    return produced;
  }
  fits = true;
  return produced;
}

}  // namespace glyphreel
