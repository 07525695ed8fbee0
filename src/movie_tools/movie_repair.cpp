#include "movie_tools/movie_repair.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "files/file_name.h"
#include "files/output_check.h"
#include "files/partial_output.h"
#include "movie/byte_words.h"
#include "movie/cmv_chunks.h"
#include "movie/counted.h"
#include "movie/movie_header.h"
#include "movie_tools/unwrap.h"
#include "refusal.h"
#include "tool_failure.h"

namespace glyphreel {
namespace {

// The plug-in reads no movie of 2 GiB or more.
constexpr uint64_t kMaxMovieBytes = (uint64_t{1} << 31) - 1;
constexpr size_t kInflateBuffer = 256 * 1024;
constexpr size_t kLengthBytes = 4;

using Bytes = std::vector<uint8_t>;
using Sink = std::function<void(const uint8_t* data, size_t size)>;

Bytes ReadInput(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(files::OpenFile(path, "rb"), std::fclose);
  if (!file) throw ToolFailure("cannot open '" + path + "': " + SystemReason());
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(files::PathOfName(path), error);
  if (error) throw ToolFailure("cannot read '" + path + "': " + error.message());
  if (size > kMaxMovieBytes) {
    throw ToolFailure("'" + path + "' is 2 GiB or larger: the plug-in reads no movie that large");
  }
  Bytes bytes(static_cast<size_t>(size));
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    throw ToolFailure("cannot read '" + path + "': " + SystemReason());
  }
  return bytes;
}

enum class StreamEnd { kComplete, kEndsEarly, kDamaged };

struct Inflated {
  uint64_t bytes = 0;
  StreamEnd end = StreamEnd::kEndsEarly;
  std::string zlib_message;
};

// Inflates one chunk's zlib stream as far as it goes, handing at most `keep` bytes to `sink`.
// One buffer serves every chunk of a movie: a movie of many small chunks would otherwise spend
// its time clearing a fresh one for each.
Inflated InflateAsFarAsItGoes(const uint8_t* data, size_t size, uint64_t keep, const Sink& sink,
                              const std::function<bool()>& stop_requested) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
  std::unique_ptr<z_stream, int (*)(z_stream*)> ender(&stream, inflateEnd);
  thread_local Bytes buffer(kInflateBuffer);
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  Inflated result;
  for (;;) {
    if (stop_requested()) throw Interrupted();
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    const size_t made = buffer.size() - stream.avail_out;
    if (sink && result.bytes < keep) {
      sink(buffer.data(), static_cast<size_t>(std::min<uint64_t>(made, keep - result.bytes)));
    }
    result.bytes += made;
    if (status == Z_STREAM_END) {
      result.end = StreamEnd::kComplete;
      return result;
    }
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR) {
      result.end = StreamEnd::kDamaged;
      result.zlib_message = stream.msg ? stream.msg : "error " + std::to_string(status);
      return result;
    }
    // Z_BUF_ERROR, or Z_OK with room left: the input ran out before the end marker.
    if (made == 0 || (stream.avail_in == 0 && stream.avail_out > 0)) return result;
    if (sink && result.bytes >= keep) return result;  // all that is wanted
  }
}

// Whole frames as one new chunk: its length, then one zlib stream.
class ChunkDeflater {
 public:
  ChunkDeflater() {
    if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
  }
  ~ChunkDeflater() { deflateEnd(&stream_); }
  ChunkDeflater(const ChunkDeflater&) = delete;
  ChunkDeflater& operator=(const ChunkDeflater&) = delete;

  void Add(const uint8_t* data, size_t size) { Run(data, size, Z_NO_FLUSH); }
  const Bytes& Finish() {
    Run(nullptr, 0, Z_FINISH);
    return compressed_;
  }

 private:
  void Run(const uint8_t* data, size_t size, int flush) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    uint8_t buffer[64 * 1024];
    int status = Z_OK;
    do {
      stream_.next_out = buffer;
      stream_.avail_out = sizeof buffer;
      status = deflate(&stream_, flush);
      if (status == Z_STREAM_ERROR) throw std::bad_alloc();
      compressed_.insert(compressed_.end(), buffer, buffer + (sizeof buffer - stream_.avail_out));
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }

  z_stream stream_{};
  Bytes compressed_;
};

std::string Frames(int64_t n) { return Counted(n, "whole frame", "whole frames"); }

std::string PartialFrameBytes(uint64_t n) {
  return Counted(static_cast<int64_t>(n), "byte", "bytes") + " of a partial frame";
}

void WriteWord(PartialOutput& out, uint32_t word) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                            static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
  out.Write(bytes, sizeof bytes);
}

// The first `kept_bytes` the chunk's stream inflates to, deflated again as a chunk of their own.
void WriteChunkOf(PartialOutput& out, const uint8_t* stream, size_t present, uint64_t kept_bytes,
                  const std::function<bool()>& stop_requested) {
  ChunkDeflater deflater;
  InflateAsFarAsItGoes(
      stream, present, kept_bytes, [&](const uint8_t* data, size_t n) { deflater.Add(data, n); },
      stop_requested);
  const Bytes& compressed = deflater.Finish();
  WriteWord(out, static_cast<uint32_t>(compressed.size()));
  out.Write(compressed.data(), compressed.size());
}

std::string FrameLimitCut(int64_t frames, const std::string& chunk) {
  return "the movie holds more frames than the plug-in reads (" + std::to_string(kMaxMovieFrames) +
         " at most): " + Frames(frames) + " of " + chunk +
         " kept, the rest of it and every chunk after it dropped";
}

// Chunk by chunk: an intact one is copied as it stands; of a damaged or cut-off one, the whole
// frames it still inflates to become a new chunk. A cut-off chunk is the end of the file, and so
// is the chunk that reaches the plug-in's frame limit.
void RepairCmv(const Bytes& movie, const MovieHeader& header, PartialOutput& out,
               RepairReport& report, const std::function<bool()>& stop_requested) {
  const uint64_t size = movie.size();
  const uint64_t frame_bytes = 2 * static_cast<uint64_t>(header.cells_per_frame());
  // A file that ends inside its sound section is a movie of no frames to the plug-in, which
  // never reads that section: it is copied as it is.
  out.Write(movie.data(), static_cast<size_t>(std::min(header.start_offset, size)));
  for (uint64_t at = header.start_offset; at < size;) {
    const uint64_t left = size - at;
    if (left < kLengthBytes) {
      report.dropped.push_back("the last " + Counted(static_cast<int64_t>(left), "byte", "bytes") +
                               ", too few for a chunk's length");
      return;
    }
    const uint32_t length = ReadUnsignedWord(movie.data(), static_cast<size_t>(at));
    const bool cut = length > left - kLengthBytes;
    const size_t present = static_cast<size_t>(std::min<uint64_t>(length, left - kLengthBytes));
    const uint8_t* stream = movie.data() + at + kLengthBytes;
    const Inflated scan = InflateAsFarAsItGoes(stream, present, 0, nullptr, stop_requested);
    const std::string chunk = "the chunk at byte offset " + std::to_string(at);
    const uint64_t room = kMaxMovieFrames - static_cast<uint64_t>(report.frames_kept);
    if (!cut && scan.end == StreamEnd::kComplete) {
      // The plug-in completes a chunk's partial last frame with zeros.
      const uint64_t frames =
          FramesInChunk(scan.bytes, static_cast<uint64_t>(header.cells_per_frame()));
      if (frames > room) {
        if (room > 0) WriteChunkOf(out, stream, present, room * frame_bytes, stop_requested);
        report.frames_kept += static_cast<int64_t>(room);
        report.dropped.push_back(FrameLimitCut(static_cast<int64_t>(room), chunk));
        return;
      }
      out.Write(movie.data() + at, kLengthBytes + present);
      report.frames_kept += static_cast<int64_t>(frames);
      at += kLengthBytes + present;
      continue;
    }
    // A stream that ended is whole even where the chunk's tail is missing.
    const bool complete = scan.end == StreamEnd::kComplete;
    uint64_t kept_bytes = complete ? scan.bytes : scan.bytes / frame_bytes * frame_bytes;
    uint64_t frames = (kept_bytes + frame_bytes - 1) / frame_bytes;
    const bool over_limit = frames > room;
    if (over_limit) {
      frames = room;
      kept_bytes = room * frame_bytes;
    }
    if (frames > 0) WriteChunkOf(out, stream, present, kept_bytes, stop_requested);
    report.frames_kept += static_cast<int64_t>(frames);
    if (over_limit) {
      report.dropped.push_back(FrameLimitCut(static_cast<int64_t>(frames), chunk));
      return;
    }
    std::string what = chunk;
    if (cut) {
      what += " is cut off (it declares " + std::to_string(length) +
              " compressed bytes; the file holds " + std::to_string(present) + ")";
    } else if (scan.end == StreamEnd::kDamaged) {
      what += " is damaged (zlib: " + scan.zlib_message + ")";
    } else {
      what += " ends before its zlib stream does";
    }
    what += ": " + Frames(static_cast<int64_t>(frames)) +
            (complete || cut ? " of it" : " before that") + " kept";
    if (!cut && !complete) {
      what += ", the rest of the chunk dropped";
    } else if (scan.bytes > kept_bytes) {
      what += ", the " + PartialFrameBytes(scan.bytes - kept_bytes) + " after them dropped";
    }
    report.dropped.push_back(what);
    if (cut) return;
    at += kLengthBytes + present;
  }
}

// What the plug-in would take a file beginning with `count` for, when that is not a CCMV of
// `count` frames; "" when it is.
std::string OtherKindCounted(uint64_t count) {
  const uint32_t word = static_cast<uint32_t>(count);
  if (word == kCmvVersion10000 || word == kCmvVersion10001 || word == kCmvVersion10005) {
    return "a CMV of version " + std::to_string(word);
  }
  if ((word & 0xFFFF) == 0x9C78) return "a zlib-wrapped movie (its first bytes are 0x78 0x9C)";
  return std::string();
}

// A CCMV declares its frame count in its header: it becomes the count of whole frames present,
// or the next count below it that still reads as a CCMV (a frame or two fewer).
void RepairCcmv(const Bytes& movie, const MovieHeader& header, PartialOutput& out,
                RepairReport& report) {
  const uint64_t frame_bytes = 4 * static_cast<uint64_t>(header.cells_per_frame());
  const uint64_t body = movie.size() - header.start_offset;
  const uint64_t declared = static_cast<uint64_t>(header.ccmv_frame_count);
  const uint64_t whole = std::min(body / frame_bytes, declared);
  if (whole == declared) {
    report.frames_kept = static_cast<int64_t>(whole);
    out.Write(movie.data(), movie.size());
    return;
  }
  uint64_t kept = whole;
  std::string misread;  // "10001 frames would read as ..., 10000 as ..."
  for (std::string other; !(other = OtherKindCounted(kept)).empty(); --kept) {
    misread += (misread.empty() ? std::to_string(kept) + " frames" : ", " + std::to_string(kept)) +
               " would read as " + other;
  }
  report.frames_kept = static_cast<int64_t>(kept);
  WriteWord(out, static_cast<uint32_t>(kept));
  out.Write(movie.data() + kLengthBytes, static_cast<size_t>(header.start_offset) - kLengthBytes);
  out.Write(movie.data() + header.start_offset, static_cast<size_t>(kept * frame_bytes));
  const uint64_t partial = body - whole * frame_bytes;
  std::string what =
      "the file holds " + Frames(static_cast<int64_t>(whole)) + " of the " +
      std::to_string(declared) + " its header declares" +
      (partial > 0 ? "; the " + PartialFrameBytes(partial) + " after them dropped" : std::string());
  if (kept < whole) {
    what += "; the last " + Frames(static_cast<int64_t>(whole - kept)) +
            " dropped too, since a CCMV that counts " + misread;
  }
  report.dropped.push_back(what);
}

// A wrapped movie is the plug-in's to refuse at the default level; at any other level its first
// word reads as a CCMV's frame count, and repairing that "CCMV" would keep compressed bytes as
// cells. Either way the file needs unwrap, not repair, unless it is a whole movie as it stands.
bool NeedsUnwrap(const Bytes& movie, const MovieHeader* header) {
  if (!LooksZlibWrapped(movie.data(), movie.size())) return false;
  if (header == nullptr) return true;
  return header->kind == MovieKind::kCcmv &&
         movie.size() - header->start_offset < 4 * CcmvCellCount(*header);
}

[[noreturn]] void RefuseWrapped(const std::string& input) {
  throw ToolFailure("'" + input +
                    "' is a movie wrapped in one zlib stream: 'glyphreel unwrap' gives the "
                    "plain movie inside, which repair then takes");
}

}  // namespace

RepairReport RepairMovie(const std::string& input, const std::string& output,
                         const std::function<bool()>& stop_requested) {
  std::error_code error;
  if (std::filesystem::equivalent(files::PathOfName(input), files::PathOfName(output), error)) {
    throw ToolFailure("repair writes a new file: give an output other than '" + input + "'");
  }
  const Bytes movie = ReadInput(input);
  if (movie.size() >= 2 && movie[0] == 0x78 && movie[1] == 0x9C) RefuseWrapped(input);
  MovieHeader header{};
  try {
    header = ReadMovieHeader(movie.data(), movie.size());
  } catch (const Refusal&) {
    if (NeedsUnwrap(movie, nullptr)) RefuseWrapped(input);
    throw;
  }
  if (NeedsUnwrap(movie, &header)) RefuseWrapped(input);
  RepairReport report;
  PartialOutput out(output);
  if (header.kind == MovieKind::kCmv) {
    RepairCmv(movie, header, out, report, stop_requested);
  } else {
    RepairCcmv(movie, header, out, report);
  }
  report.intact = report.dropped.empty();
  if (!report.intact && report.frames_kept == 0) {
    throw ToolFailure("'" + input + "' holds no whole frame to keep: " + report.dropped.front());
  }
  // A chunk deflated anew may come out longer than the bytes it replaces.
  if (out.written() > kMaxMovieBytes) {
    throw ToolFailure("the repaired movie of '" + input +
                      "' would be 2 GiB or larger: the plug-in reads no movie that large");
  }
  out.Commit();
  return report;
}

}  // namespace glyphreel
