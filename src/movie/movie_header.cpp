#include "movie/movie_header.h"

#include <limits>
#include <string>

#include "movie/byte_words.h"
#include "movie/counted.h"
#include "refusal.h"

namespace glyphreel {
namespace {

constexpr size_t kCommonHeaderSize = 12;                     // first word, columns, rows
constexpr size_t kCmvHeaderSize = 16;                        // ... and the delay
constexpr size_t kCmv10001HeaderSize = kLongestMovieHeader;  // ... and the sound count
constexpr uint64_t kSoundNameSize = 50;
constexpr uint64_t kSoundTimingTableSize = 200 * 16 * 4;
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

std::string ByteCount(size_t n) { return Counted(static_cast<int64_t>(n), "byte", "bytes"); }

std::string GridText(int32_t columns, int32_t rows) {
  return Counted(columns, "column", "columns") + " by " + Counted(rows, "row", "rows");
}

bool IsZlibWrapped(const uint8_t* data, size_t size) {
  return size >= 2 && data[0] == 0x78 && data[1] == 0x9C;
}

bool IsCmvVersion(uint32_t word) {
  return word == kCmvVersion10000 || word == kCmvVersion10001 || word == kCmvVersion10005;
}

void RequireSize(size_t size, size_t needed, const std::string& what) {
  if (size < needed) {
    throw Refusal("Glyphreel: the " + what + " is too short: it has " + ByteCount(size) +
                  ", but its header takes " + ByteCount(needed));
  }
}

void CheckGrid(int32_t columns, int32_t rows) {
  if (columns < 1 || rows < 1) {
    throw Refusal(std::string(kMovieWords) + "'s frame size of " + GridText(columns, rows) +
                  " is invalid: columns and rows must each be at least 1");
  }
  if (static_cast<int64_t>(columns) * rows > kInt32Max) {
    throw Refusal(std::string(kMovieWords) + "'s frame size of " + GridText(columns, rows) +
                  " is too large: a frame holds at most " + std::to_string(kInt32Max) + " cells");
  }
}

// Any first word that is no CMV version makes a CCMV, so a negative one most likely means the
// file is no movie at all; the message says both readings.
void CheckCcmvFrameCount(int32_t frames) {
  if (frames < 0) {
    throw Refusal(std::string(kMovieWords) + " is neither a CMV nor a CCMV: its first word, " +
                  std::to_string(frames) +
                  ", is no CMV version (10000, 10001 or 10005) and, read as the frame count of "
                  "a CCMV, is negative");
  }
}

void CheckCcmvCellBytes(const MovieHeader& header) {
  const int32_t frames = header.ccmv_frame_count;
  const uint64_t cells = CcmvCellCount(header);
  const uint64_t cell_bytes = 4 * cells;
  if (cells > static_cast<uint64_t>(kInt32Max / 4)) {
    throw Refusal(std::string(kCcmvWords) + " is too large: " + Counted(frames, "frame", "frames") +
                  " of " + GridText(header.columns, header.rows) + " take " +
                  std::to_string(cell_bytes) + " bytes of cells, more than the " +
                  std::to_string(kInt32Max) + " a CCMV can hold");
  }
}

}  // namespace

// Both factors are below 2^31, so the cell count fits 64 bits; four bytes a cell might not in
// signed arithmetic, but does unsigned.
uint64_t CcmvCellCount(const MovieHeader& header) {
  return uint64_t{static_cast<uint32_t>(header.cells_per_frame())} *
         static_cast<uint32_t>(header.ccmv_frame_count);
}

void CheckCcmvLength(const MovieHeader& header, size_t size) {
  const uint64_t needed = header.start_offset + 4 * CcmvCellCount(header);
  if (size < needed) {
    throw Refusal(std::string(kCcmvCutOff) + ": " +
                  Counted(header.ccmv_frame_count, "frame", "frames") + " of " +
                  std::to_string(header.columns) + " by " + std::to_string(header.rows) +
                  " cells need a file of " + std::to_string(needed) + " bytes, but it has " +
                  std::to_string(size));
  }
}

MovieHeader ReadMovieHeader(const uint8_t* data, size_t size) {
  // Checked before the length so that even a stub of such a file gets the message that explains
  // why it will never be accepted.
  if (IsZlibWrapped(data, size)) {
    throw Refusal(std::string(kMovieZlibWrapped) + " See Glyphreel.txt for details.");
  }
  RequireSize(size, kCommonHeaderSize, "movie file");

  MovieHeader header{};
  const uint32_t first_word = ReadUnsignedWord(data, 0);
  header.columns = ReadSignedWord(data, 4);
  header.rows = ReadSignedWord(data, 8);

  if (IsCmvVersion(first_word)) {
    const std::string what = "CMV movie (version " + std::to_string(first_word) + ")";
    header.kind = MovieKind::kCmv;
    header.version = first_word;
    RequireSize(size, kCmvHeaderSize, what);
    header.delay = ReadSignedWord(data, 12);
    header.start_offset = kCmvHeaderSize;
    if (first_word == kCmvVersion10001) {
      RequireSize(size, kCmv10001HeaderSize, what);
      header.sound_count = ReadUnsignedWord(data, 16);
      // The sound section is skipped unread; a start past the end of the file means no chunks.
      header.start_offset =
          kCmv10001HeaderSize + kSoundNameSize * header.sound_count + kSoundTimingTableSize;
    }
    CheckGrid(header.columns, header.rows);
  } else {
    header.kind = MovieKind::kCcmv;
    header.ccmv_frame_count = ReadSignedWord(data, 0);
    header.start_offset = kCommonHeaderSize;
    CheckCcmvFrameCount(header.ccmv_frame_count);
    CheckGrid(header.columns, header.rows);
    CheckCcmvCellBytes(header);
  }
  return header;
}

}  // namespace glyphreel
