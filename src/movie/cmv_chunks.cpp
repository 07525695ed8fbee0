/*
 * Refuses a chunk that runs past the movie's end, or a frame total above the limit, before the
 * callers use the chunk or add its frames.
 */
#include "movie/cmv_chunks.h"

#include <string>

#include "refusal.h"

namespace glyphreel {
namespace {

std::string ChunkAt(uint64_t offset) {
  return "the chunk at byte offset " + std::to_string(offset);
}

}  // namespace

void CheckChunkFits(const uint8_t* data, uint64_t at, uint64_t left) {
  // Keeps the length read below inside the data.
  if (left < 4) {
    throw Refusal(std::string(kCmvCutOff) + ": " + ChunkAt(at) +
                  " needs 4 bytes for its length, but the file has only " + std::to_string(left) +
                  " left");
  }
  const uint32_t length = ReadUnsignedWord(data, static_cast<size_t>(at));
  // At least 4 bytes are left here, so the unsigned subtraction cannot wrap: with 10 left, a
  // length of 6 passes and 7 is refused.
  if (length > left - 4) {
    throw Refusal(std::string(kCmvCutOff) + ": " + ChunkAt(at) + " declares " +
                  std::to_string(length) + " compressed bytes, but the file has only " +
                  std::to_string(left - 4) + " after its length");
  }
}

void CheckFrameTotal(uint64_t frames_so_far, uint64_t frames) {
  if (frames_so_far + frames > kMaxMovieFrames) {
    throw Refusal("Glyphreel: the CMV movie has too many frames: more than " +
                  std::to_string(kMaxMovieFrames));
  }
}

}  // namespace glyphreel
