#include "movie/chunk_inflater.h"

#include <zlib.h>

#include <new>
#include <string>

#include "refusal.h"

namespace glyphreel {
namespace {

// Owns an initialised inflate stream, so that inflateEnd runs whatever leaves the scope,
// a refusal and std::bad_alloc included.
class InflateStream {
 public:
  InflateStream(const uint8_t* input, uint32_t length) {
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

  z_stream& get() { return stream_; }

 private:
  z_stream stream_{};
};

[[noreturn]] void RefuseIncompleteStream(uint32_t length, uint64_t chunk_offset) {
  const std::string chunk = "chunk at byte offset " + std::to_string(chunk_offset);
  if (length == 0) {
    throw Refusal("Glyphreel: Couldn't decompress frames! The " + chunk +
                  " is empty (its length is 0), but every chunk holds a complete zlib stream");
  }
  throw Refusal("Glyphreel: Couldn't decompress frames! The zlib stream of the " + chunk +
                " ends before its end marker: the chunk is cut short");
}

}  // namespace

std::vector<uint8_t> InflateChunk(const uint8_t* compressed, uint32_t length,
                                  uint64_t chunk_offset) {
  InflateStream inflater(compressed, length);
  z_stream& stream = inflater.get();
  std::vector<uint8_t> output(kInflateStep, 0);
  // Counted here rather than read from total_out, which is only 32 bits wide on some targets.
  size_t produced = 0;
  for (;;) {
    const size_t room = output.size() - produced;  // never more than one step
    stream.next_out = output.data() + produced;
    stream.avail_out = static_cast<uInt>(room);
    const int result = inflate(&stream, Z_FINISH);
    produced += room - stream.avail_out;
    if (result == Z_STREAM_END) break;
    if (result != Z_BUF_ERROR) {
      throw Refusal("Glyphreel: Couldn't decompress frames! inflate() error " +
                    std::to_string(result));
    }
    // Z_FINISH reports both a full output buffer and used-up input as Z_BUF_ERROR; only the
    // first is cured by more room, the second would repeat forever.
    if (stream.avail_out != 0) RefuseIncompleteStream(length, chunk_offset);
    if (output.size() > output.max_size() - kInflateStep) throw std::bad_alloc();
    output.resize(output.size() + kInflateStep, 0);
  }
  output.resize(produced);
  return output;
}

}  // namespace glyphreel
