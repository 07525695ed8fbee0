/*
 * Inflates a zlib-wrapped file into a new one, a buffer at a time, so memory use does not grow
 * with the movie. UnwrapMovie checks the first two bytes and that the two paths are not the same
 * file, and only then opens the output, because opening it with "wb" empties it. Inflate runs the
 * read, inflate and write loop and throws on failure; UnwrapMovie then closes and removes the
 * partial output and passes the exception on.
 */
#include "unwrap.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "ordered_pipeline.h"
#include "output_check.h"
#include "usage_error.h"

namespace glyphreel::cli {
namespace {

constexpr size_t kBufferBytes = 256 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Ties inflateEnd to the object's life, so each throw out of Inflate still frees zlib's state.
// When the constructor throws, the destructor does not run and no unstarted stream is ended.
class Inflater {
 public:
  Inflater() {
    stream_.zalloc = Z_NULL;
    stream_.zfree = Z_NULL;
    stream_.opaque = Z_NULL;
    if (inflateInit(&stream_) != Z_OK) throw CommandError("cannot start zlib");
  }
  ~Inflater() { inflateEnd(&stream_); }
  z_stream* operator->() { return &stream_; }
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
};

// Does the inflating; the caller removes the output when this throws.
UnwrapResult Inflate(const std::string& input, std::FILE* in, std::FILE* out,
                     const std::function<bool()>& stop_requested, uint64_t limit) {
  std::vector<uint8_t> in_buffer(kBufferBytes);
  std::vector<uint8_t> out_buffer(kBufferBytes);
  UnwrapResult result;
  Inflater zlib;
  bool stream_ended = false;
  for (;;) {
    // Asked once for each buffer of input, so a stop takes effect after at most 256 KiB more of
    // input has been inflated.
    if (stop_requested()) throw Interrupted();
    const size_t got = std::fread(in_buffer.data(), 1, in_buffer.size(), in);
    if (got == 0 && std::ferror(in))
      throw CommandError("cannot read '" + input + "': " + SystemReason());
    result.input_bytes += got;
    if (stream_ended) {
      // Reading goes on after the stream's end just to count, which makes `input_bytes` the size
      // of the whole file.
      result.ignored_trailing_bytes += got;
    } else {
      zlib->next_in = in_buffer.data();
      zlib->avail_in = static_cast<uInt>(got);
      do {
        zlib->next_out = out_buffer.data();
        zlib->avail_out = static_cast<uInt>(out_buffer.size());
        const int status = inflate(zlib.get(), Z_NO_FLUSH);
        // Z_BUF_ERROR is left out on purpose of this list: it means that no progress was possible,
        // as when the last call filled the output exactly and nothing was left. Then `made` is 0
        // and the loop ends.
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR) {
          throw CommandError("'" + input + "' is damaged: zlib reports " +
                             (zlib->msg ? zlib->msg : "error " + std::to_string(status)));
        }
        const size_t made = out_buffer.size() - zlib->avail_out;
        // Checked before the write, so the output never grows past `limit`; a result of exactly
        // `limit` bytes passes.
        if (result.output_bytes + made > limit) {
          throw CommandError("'" + input + "' unpacks to more than " + std::to_string(limit) +
                             " bytes, more than the plug-in reads (movies must be below 2 GiB); "
                             "stopped");
        }
        if (made > 0 && std::fwrite(out_buffer.data(), 1, made, out) != made) {
          throw CommandError("cannot write the unwrapped movie: " + SystemReason());
        }
        result.output_bytes += made;
        if (status == Z_STREAM_END) {
          stream_ended = true;
          // What is left of this buffer lies behind the stream: if 1000 bytes were read and the
          // stream took 990, 10 are counted here.
          result.ignored_trailing_bytes += zlib->avail_in;
          break;
        }
      } while (zlib->avail_out == 0 || zlib->avail_in > 0);
    }
    // A file of exactly 512 KiB takes a third read, which returns 0 and ends the loop here.
    if (got < in_buffer.size()) break;  // end of file
  }
  // zlib reports no error for missing data, it just waits for more input, so a cut-off file shows
  // only in this flag.
  if (!stream_ended) {
    throw CommandError("'" + input + "' ends before its compressed data does: the file is cut off");
  }
  return result;
}

}  // namespace

UnwrapResult UnwrapMovie(const std::string& input, const std::string& output,
                         const std::function<bool()>& stop_requested, uint64_t limit) {
  File in(std::fopen(input.c_str(), "rb"));
  if (!in) throw CommandError("cannot open '" + input + "': " + SystemReason());
  uint8_t magic[2] = {0, 0};
  const size_t magic_size = std::fread(magic, 1, 2, in.get());
  // Other valid zlib headers, such as 0x78 0xDA, are refused too. The size test covers empty and
  // one-byte files.
  if (magic_size < 2 || magic[0] != 0x78 || magic[1] != 0x9C) {
    throw CommandError("'" + input +
                       "' is not a zlib-wrapped movie (it does not begin with the bytes 0x78 "
                       "0x9C); the plug-in reads plain CMV and CCMV files as they are");
  }
  // The two bytes are the zlib header, which inflate has to see as well.
  std::rewind(in.get());
  std::error_code error;
  // Compares the files, not the spelling, so a link to the input is caught. For an output that
  // does not exist yet the error goes into `error`, and the result is false.
  if (std::filesystem::equivalent(input, output, error)) {
    throw CommandError("unwrap writes a new file: give an output other than '" + input + "'");
  }
  File out(std::fopen(output.c_str(), "wb"));
  if (!out) throw CommandError("cannot write '" + output + "': " + SystemReason());
  try {
    UnwrapResult result = Inflate(input, in.get(), out.get(), stop_requested, limit);
    // Closing flushes the last buffered bytes, so a full disk may show only here. The release
    // first keeps the pointer from closing the file a second time.
    if (std::fclose(out.release()) != 0) {
      throw CommandError("cannot write '" + output + "': " + SystemReason());
    }
    return result;
  } catch (...) {
    // Closed before the removal, as Windows does not remove a file that is open this way.
    out.reset();
    std::remove(output.c_str());
    throw;
  }
}

}  // namespace glyphreel::cli
