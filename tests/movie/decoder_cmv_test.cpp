// Well-formed CMV movies, including the shapes a writer may legally produce.
#include <gtest/gtest.h>

#include "movie_test_support.h"

namespace glyphreel {
namespace {

using movietest::Decode;
using movietest::DistinctFrames;
using movietest::Hex;
using movietest::PlanesOf;
using moviewriter::Bytes;
using moviewriter::Chunk;
using moviewriter::CmvHeader;
using moviewriter::CmvOptions;
using moviewriter::Compress;
using moviewriter::Frame;
using moviewriter::Join;
using moviewriter::Words;
using moviewriter::WriteCmv;

void ExpectFrames(const DecodedMovie& movie, const std::vector<Frame>& frames) {
  const auto planes = PlanesOf(frames);
  EXPECT_EQ(movie.frame_count, static_cast<int32_t>(frames.size()));
  EXPECT_EQ(movie.glyphs, planes.glyphs);
  EXPECT_EQ(movie.attributes, planes.attributes);
}

// Written by hand, so that the decoder is not only checked against our own writer: a 1 x 1
// movie of two frames (glyph 0x41 in colour 0x07, then glyph 0x42 in 0x0f), delay 5.
TEST(CmvDecoderTest, DecodesAHandWrittenMovie) {
  const DecodedMovie movie =
      Decode(Hex("10270000 01000000 01000000 05000000"  // version 10000, 1 x 1, delay 5
                 "0c000000 78da7364 77e20700 01b0009a"));
  EXPECT_TRUE(movie.is_cmv);
  EXPECT_EQ(movie.columns, 1);
  EXPECT_EQ(movie.rows, 1);
  EXPECT_EQ(movie.cells_per_frame, 1);
  EXPECT_EQ(movie.delay, 5);
  EXPECT_EQ(movie.frame_count, 2);
  EXPECT_EQ(movie.glyphs, Hex("41 42"));
  EXPECT_EQ(movie.attributes, Hex("07 0f"));
}

struct VersionCase {
  uint32_t version;
  uint32_t sound_count;
};

class CmvVersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(CmvVersionTest, EveryVersionDecodesTheSameFrames) {
  CmvOptions options;
  options.version = GetParam().version;
  options.sound_count = GetParam().sound_count;
  options.delay = 9;
  const auto frames = DistinctFrames(5, 3, 4);
  const DecodedMovie movie = Decode(WriteCmv(5, 3, frames, options));
  EXPECT_TRUE(movie.is_cmv);
  EXPECT_EQ(movie.columns, 5);
  EXPECT_EQ(movie.rows, 3);
  EXPECT_EQ(movie.cells_per_frame, 15);
  EXPECT_EQ(movie.delay, 9);
  ExpectFrames(movie, frames);
}

INSTANTIATE_TEST_SUITE_P(, CmvVersionTest,
                         testing::Values(VersionCase{10000, 0}, VersionCase{10005, 0},
                                         VersionCase{10001, 0}, VersionCase{10001, 3}));

struct ChunkingCase {
  const char* name;
  int32_t columns, rows;
  int frames;
  std::vector<int> frames_per_chunk;
  size_t trailing_bytes_in_chunk;
};

std::ostream& operator<<(std::ostream& out, const ChunkingCase& c) { return out << c.name; }

class CmvChunkingTest : public testing::TestWithParam<ChunkingCase> {};

// However the frames are spread over chunks, they come out the same and in order.
TEST_P(CmvChunkingTest, FramesComeOutInOrder) {
  const ChunkingCase& c = GetParam();
  CmvOptions options;
  options.frames_per_chunk = c.frames_per_chunk;
  options.trailing_bytes_in_chunk = c.trailing_bytes_in_chunk;
  const auto frames = DistinctFrames(c.columns, c.rows, c.frames);
  ExpectFrames(Decode(WriteCmv(c.columns, c.rows, frames, options)), frames);
}

INSTANTIATE_TEST_SUITE_P(
    , CmvChunkingTest,
    testing::Values(ChunkingCase{"two_chunks_of_three", 4, 2, 6, {3, 3}, 0},
                    ChunkingCase{"chunk_per_frame", 3, 3, 5, {1, 1, 1, 1, 1}, 0},
                    ChunkingCase{"empty_chunks_add_nothing", 3, 2, 6, {0, 2, 0, 4, 0}, 0},
                    ChunkingCase{"trailing_bytes_ignored", 4, 2, 6, {2, 4}, 7},
                    ChunkingCase{"inflates_past_65536", 80, 25, 40, {}, 0},
                    ChunkingCase{"inflates_past_65536_then_small", 80, 25, 41, {40, 1}, 3},
                    // One frame of 1 x 32768 inflates to exactly one or two buffer steps.
                    ChunkingCase{"inflates_to_exactly_65536", 1, 32768, 1, {}, 0},
                    ChunkingCase{"inflates_to_exactly_131072", 1, 32768, 2, {}, 0},
                    ChunkingCase{"no_frames", 2, 2, 0, {}, 0}),
    [](const testing::TestParamInfo<ChunkingCase>& info) { return std::string(info.param.name); });

TEST(CmvDecoderTest, HeaderOnlyHasNoFrames) {
  for (uint32_t version : {10000u, 10005u, 10001u}) {
    SCOPED_TRACE(version);
    const DecodedMovie movie = Decode(CmvHeader(version, 80, 25, 2, 1));
    EXPECT_EQ(movie.frame_count, 0);
    EXPECT_TRUE(movie.glyphs.empty());
    EXPECT_TRUE(movie.attributes.empty());
  }
}

TEST(CmvDecoderTest, Version10001EndingInsideItsSoundSectionHasNoFrames) {
  Bytes movie = CmvHeader(10001, 80, 25, 2, 3);
  movie.resize(100);
  EXPECT_EQ(Decode(movie).frame_count, 0);
  EXPECT_EQ(Decode(Words({10001, 80, 25, 2, 0xFFFFFFFFu})).frame_count, 0);
}

// 12820 + 50 x 0x7FFFFF00 is 20 modulo 2^32: a 32-bit start offset would wrap onto the chunk
// placed right after the sound count and decode it.
TEST(CmvDecoderTest, SoundCountThatWrapsA32BitOffsetStillHasNoFrames) {
  const Bytes movie = Join({Words({10001, 1, 1, 2, 0x7FFFFF00u}), Chunk(Compress(Hex("41 07")))});
  EXPECT_EQ(Decode(movie).frame_count, 0);
}

Bytes OneChunkMovie(int32_t columns, int32_t rows, const Bytes& inflated) {
  return Join({CmvHeader(10000, columns, rows, 2), Chunk(Compress(inflated))});
}

// A chunk whose bytes end inside a frame still yields that frame, completed with zeros.
TEST(CmvDecoderTest, PartialLastFrameIsPaddedWithZeros) {
  // 2 x 1 cells: 4 bytes a frame; 2 frames and one byte more.
  const DecodedMovie movie = Decode(OneChunkMovie(2, 1, Hex("01 02 11 12  03 04 13 14  05")));
  EXPECT_EQ(movie.frame_count, 3);
  EXPECT_EQ(movie.glyphs, Hex("01 02  03 04  05 00"));
  EXPECT_EQ(movie.attributes, Hex("11 12  13 14  00 00"));
}

TEST(CmvDecoderTest, ChunkShorterThanOneFrameGivesOneFrame) {
  const DecodedMovie movie = Decode(OneChunkMovie(3, 1, Hex("07 08 09 0a")));
  EXPECT_EQ(movie.frame_count, 1);
  EXPECT_EQ(movie.glyphs, Hex("07 08 09"));
  EXPECT_EQ(movie.attributes, Hex("0a 00 00"));
}

// Each chunk starts a frame of its own: a partial frame is never continued by the next chunk.
TEST(CmvDecoderTest, NextChunkDoesNotContinueAPartialFrame) {
  const Bytes movie =
      Join({CmvHeader(10000, 1, 1, 2), Chunk(Compress(Hex("01"))), Chunk(Compress(Hex("02 12")))});
  const DecodedMovie decoded = Decode(movie);
  EXPECT_EQ(decoded.frame_count, 2);
  EXPECT_EQ(decoded.glyphs, Hex("01 02"));
  EXPECT_EQ(decoded.attributes, Hex("00 12"));
}

TEST(CmvDecoderTest, PartialFrameAfterGrowingTheBuffer) {
  // 1 x 40000 cells: one whole frame (80000 bytes) and the first glyph of a second.
  Bytes inflated(80001, 0x33);
  inflated.back() = 0x44;
  const DecodedMovie movie = Decode(OneChunkMovie(1, 40000, inflated));
  ASSERT_EQ(movie.frame_count, 2);
  EXPECT_EQ(movie.glyphs[40000], 0x44);
  EXPECT_EQ(movie.glyphs[40001], 0x00);
  EXPECT_EQ(movie.attributes[39999], 0x33);
  EXPECT_EQ(movie.attributes[40000], 0x00);
}

}  // namespace
}  // namespace glyphreel
