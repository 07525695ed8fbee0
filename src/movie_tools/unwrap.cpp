/*
 * Unpacks a movie wrapped in one zlib stream and tells whether data looks like such a movie.
 * UnwrapMovie() checks the two header bytes, rewinds, and streams the file through Inflate() into
 * a partial output, which it commits only after the stream has reached its end marker. Detection
 * inflates just the first twelve bytes and judges the grid size found there, so it costs little
 * even for a large movie.
 */
#include "movie_tools/unwrap.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "files/file_name.h"
#include "files/output_check.h"
#include "files/partial_output.h"
#include "tool_failure.h"

namespace glyphreel {
namespace {

// Serves as the size of both streaming buffers and as the most input that detection looks at.
constexpr size_t kBufferBytes = 256 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Ties inflateEnd to scope, so zlib's state is released however Inflate() leaves, including by a
// throw.
class Inflater {
 public:
  Inflater() {
    stream_.zalloc = Z_NULL;
    stream_.zfree = Z_NULL;
    stream_.opaque = Z_NULL;
    if (inflateInit(&stream_) != Z_OK) throw ToolFailure("cannot start zlib");
  }
  ~Inflater() { inflateEnd(&stream_); }
  z_stream* operator->() { return &stream_; }
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
};

// Does the inflating; the caller removes the output when this throws.
UnwrapResult Inflate(const std::string& input, std::FILE* in, PartialOutput& out,
                     const std::function<bool()>& stop_requested, uint64_t limit) {
  std::vector<uint8_t> in_buffer(kBufferBytes);
  std::vector<uint8_t> out_buffer(kBufferBytes);
  UnwrapResult result;
  Inflater zlib;
  bool stream_ended = false;
  for (;;) {
    // Asked once per input block, so a stop takes effect within 256 KiB of input.
    if (stop_requested()) throw Interrupted();
    const size_t got = std::fread(in_buffer.data(), 1, in_buffer.size(), in);
    if (got == 0 && std::ferror(in))
      throw ToolFailure("cannot read '" + input + "': " + SystemReason());
    result.input_bytes += got;
    if (stream_ended) {
      // Once the stream has ended, the rest of the file is read only to count it.
      result.ignored_trailing_bytes += got;
    } else {
      zlib->next_in = in_buffer.data();
      zlib->avail_in = static_cast<uInt>(got);
      // A full output buffer may mean that zlib still holds output, so the loop goes on even with
      // no input left. Z_BUF_ERROR is let through: it only says that no progress was possible, as
      // when a read returned 0 bytes.
      do {
        zlib->next_out = out_buffer.data();
        zlib->avail_out = static_cast<uInt>(out_buffer.size());
        const int status = inflate(zlib.get(), Z_NO_FLUSH);
        if (status == Z_NEED_DICT) {
          throw ToolFailure("'" + input +
                            "' is a zlib stream that needs a preset dictionary, which no movie "
                            "is wrapped with");
        }
        if (status == Z_DATA_ERROR || status == Z_MEM_ERROR) {
          throw ToolFailure("'" + input + "' is damaged: zlib reports " +
                            (zlib->msg ? zlib->msg : "error " + std::to_string(status)));
        }
        const size_t made = out_buffer.size() - zlib->avail_out;
        // Tested before the write, so the output never grows past the limit, however far the
        // stream would expand.
        if (result.output_bytes + made > limit) {
          throw ToolFailure("'" + input + "' unpacks to more than " + std::to_string(limit) +
                            " bytes, more than the plug-in reads (movies must be below 2 GiB); "
                            "stopped");
        }
        out.Write(out_buffer.data(), made);
        result.output_bytes += made;
        if (status == Z_STREAM_END) {
          stream_ended = true;
          // What zlib left unread in this block lies behind the stream; later blocks are added
          // above.
          result.ignored_trailing_bytes += zlib->avail_in;
          break;
        }
      } while (zlib->avail_out == 0 || zlib->avail_in > 0);
    }
    // A file whose size is an exact multiple of the buffer takes one more read, which returns 0.
    if (got < in_buffer.size()) break;  // end of file
  }
  if (!stream_ended) {
    throw ToolFailure("'" + input + "' ends before its compressed data does: the file is cut off");
  }
  return result;
}

// A movie header's first three words: the first word, the columns and the rows.
constexpr size_t kMovieWords = 12;

// Reads a little-endian word as two's complement without an out-of-range conversion. 0xFFFFFFFF
// has the complement 0 and gives -0 - 1 = -1; 0x80000000 gives -2147483647 - 1, the lowest value,
// with no overflow.
int32_t SignedWord(const uint8_t* at) {
  const uint32_t word =
      uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
  return word <= 0x7FFFFFFFu ? static_cast<int32_t>(word) : -static_cast<int32_t>(~word) - 1;
}

}  // namespace

// The low four bits of the first byte name the method, the high four the window size, and the two
// bytes as a big-endian number must divide by 31. For 0x78 0x9C that is 30876 = 31 * 996.
bool IsZlibHeader(uint8_t cmf, uint8_t flg) {
  constexpr int kDeflate = 8;
  constexpr int kLargestWindow = 7;  // 2^(7 + 8) bytes
  return (cmf & 0x0F) == kDeflate && (cmf >> 4) <= kLargestWindow && (cmf * 256 + flg) % 31 == 0;
}

// Two matching bytes are not proof: a CCMV of 40056 frames also begins with 0x78 0x9C. So the data
// must also inflate to twelve bytes whose second and third words, columns and rows, are at least
// 1.
bool LooksZlibWrapped(const uint8_t* data, size_t size) {
  if (size < 2 || !IsZlibHeader(data[0], data[1])) return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  uint8_t start[kMovieWords];
  stream.next_in = const_cast<Bytef*>(data);
  // The cap also keeps the size within zlib's uInt.
  stream.avail_in = static_cast<uInt>(std::min<size_t>(size, kBufferBytes));
  stream.next_out = start;
  stream.avail_out = sizeof start;
  const int status = inflate(&stream, Z_SYNC_FLUSH);
  const bool filled = stream.avail_out == 0;
  inflateEnd(&stream);
  // `filled` has to come before the words are read, since start is uninitialised where nothing was
  // inflated.
  return (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR) && filled &&
         SignedWord(start + 4) >= 1 && SignedWord(start + 8) >= 1;
}

bool FileLooksZlibWrapped(const std::string& path) {
  File in(files::OpenFile(path, "rb"));
  if (!in) return false;
  std::vector<uint8_t> start(kBufferBytes);
  // Shrunk to what was read; an empty file gives size 0, which is turned down before its data is
  // touched.
  start.resize(std::fread(start.data(), 1, start.size(), in.get()));
  return LooksZlibWrapped(start.data(), start.size());
}

UnwrapResult UnwrapMovie(const std::string& input, const std::string& output,
                         const std::function<bool()>& stop_requested, uint64_t limit) {
  File in(files::OpenFile(input, "rb"));
  if (!in) throw ToolFailure("cannot open '" + input + "': " + SystemReason());
  uint8_t magic[2] = {0, 0};
  const size_t magic_size = std::fread(magic, 1, 2, in.get());
  if (magic_size < 2 || !IsZlibHeader(magic[0], magic[1])) {
    throw ToolFailure("'" + input +
                      "' is not a zlib-wrapped movie (it does not begin with a zlib header, "
                      "such as the bytes 0x78 0x9C); the plug-in reads plain CMV and CCMV "
                      "files as they are");
  }
  // The two bytes just checked belong to the stream, so inflation must begin with them again.
  std::rewind(in.get());
  std::error_code error;
  // Compares the files themselves, so another spelling of the same path is caught too. With the
  // error argument, an output that does not exist yet gives false instead of throwing.
  if (std::filesystem::equivalent(files::PathOfName(input), files::PathOfName(output), error)) {
    throw ToolFailure("unwrap writes a new file: give an output other than '" + input + "'");
  }
  PartialOutput out(output);
  UnwrapResult result = Inflate(input, in.get(), out, stop_requested, limit);
  out.Commit();
  return result;
}

}  // namespace glyphreel
