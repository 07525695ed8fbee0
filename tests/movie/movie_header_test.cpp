/*
 * Checks what the header reader makes of a movie's first words: its kind, grid, delay and the
 * offset where its data starts. The movies are built in memory, either word by word or by the test
 * writer's CmvHeader, and passed through one helper to ReadMovieHeader. No cells or chunks are
 * decoded, so a header can be accepted here although the data it announces is absent.
 */
#include "movie/movie_header.h"

#include <gtest/gtest.h>

#include "movie_test_support.h"
#include "refusal.h"

namespace glyphreel {
namespace {

using moviewriter::Bytes;
using moviewriter::CmvHeader;
using moviewriter::Words;

MovieHeader Read(const Bytes& bytes) { return ReadMovieHeader(bytes.data(), bytes.size()); }

struct KindCase {
  uint32_t first_word;
  MovieKind kind;
  // 0 for a CCMV, whose first word is a frame count and not a version.
  uint32_t version;
};

class MovieKindTest : public testing::TestWithParam<KindCase> {};

// Only the first word decides; the extension never reaches the decoder.
TEST_P(MovieKindTest, FirstWordDecidesTheKind) {
  const KindCase& c = GetParam();
  // Five words fill the longest fixed part, the 20 bytes of version 10001, so no kind fails for
  // length. As a CCMV, 9999 frames of 80 x 25 cells could not fit in them, yet the header is still
  // read.
  const MovieHeader header = Read(Words({c.first_word, 80, 25, 4, 0}));
  EXPECT_EQ(header.kind, c.kind);
  EXPECT_EQ(header.version, c.version);
  EXPECT_EQ(header.columns, 80);
  EXPECT_EQ(header.rows, 25);
}

INSTANTIATE_TEST_SUITE_P(
    , MovieKindTest,
    testing::Values(KindCase{10000, MovieKind::kCmv, 10000},
                    KindCase{10001, MovieKind::kCmv, 10001},
                    KindCase{10005, MovieKind::kCmv, 10005}, KindCase{9999, MovieKind::kCcmv, 0},
                    KindCase{10002, MovieKind::kCcmv, 0}, KindCase{10004, MovieKind::kCcmv, 0},
                    KindCase{5, MovieKind::kCcmv, 0}, KindCase{0, MovieKind::kCcmv, 0}));

struct StartCase {
  uint32_t version;
  uint32_t sound_count;
  // Version 10001 starts at 12820 plus 50 bytes a sound: 3 sounds give 12970. The others start
  // right after their 16 bytes.
  uint64_t start_offset;
};

class CmvStartOffsetTest : public testing::TestWithParam<StartCase> {};

TEST_P(CmvStartOffsetTest, FirstChunkFollowsTheHeader) {
  const StartCase& c = GetParam();
  const Bytes bytes = CmvHeader(c.version, 80, 25, 3, c.sound_count);
  const MovieHeader header = Read(bytes);
  EXPECT_EQ(header.start_offset, c.start_offset);
  EXPECT_EQ(header.sound_count, c.sound_count);
  EXPECT_EQ(header.delay, 3);
  // The writer puts the first chunk where the reader expects it.
  EXPECT_EQ(bytes.size(), c.start_offset);
}

INSTANTIATE_TEST_SUITE_P(, CmvStartOffsetTest,
                         testing::Values(StartCase{10000, 0, 16}, StartCase{10005, 0, 16},
                                         StartCase{10001, 0, 12820}, StartCase{10001, 3, 12970}));

TEST(MovieHeaderTest, HugeSoundCountGivesAStartFarPastAnyFile) {
  const MovieHeader header = Read(Words({10001, 80, 25, 2, 0xFFFFFFFFu}));
  // The sum is 214748377570, which needs 64 bits. The file has only 20 bytes, so the reader
  // reports the offset without holding it against the file's size.
  EXPECT_EQ(header.start_offset, 12820 + 50 * uint64_t{0xFFFFFFFFu});
}

TEST(MovieHeaderTest, CcmvFieldsComeFromTheFirstThreeWords) {
  const MovieHeader header = Read(Words({7, 3, 2}));
  EXPECT_EQ(header.kind, MovieKind::kCcmv);
  EXPECT_EQ(header.ccmv_frame_count, 7);
  EXPECT_EQ(header.cells_per_frame(), 6);
  // A CCMV header has no word for a delay, so it reads as 0.
  EXPECT_EQ(header.delay, 0);
  EXPECT_EQ(header.start_offset, 12u);
}

TEST(MovieHeaderTest, CmvDelayIsKeptAsStoredEvenWhenNegative) {
  // The stored word is 0xFFFFFFFD, read as signed; a negative column or row count would be refused
  // instead.
  EXPECT_EQ(Read(Words({10000, 1, 1, static_cast<uint32_t>(-3)})).delay, -3);
}

// The Reelcutter's files begin with a zlib header, whose two bytes are the low half of the
// first word; any frame count sharing that low half is refused the same way.
TEST(MovieHeaderTest, ZlibWrappedMoviesAreRefusedWhateverFollows) {
  // In hexadecimal these are 0x9C78, 0x19C78 and 0xFFFF9C78: stored low byte first, each begins
  // with 78 9c.
  for (uint32_t first_word : {40056u, 105592u, 0xFFFF9C78u}) {
    SCOPED_TRACE(first_word);
    EXPECT_THROW(Read(Words({first_word, 80, 25})), Refusal);
  }
}

}  // namespace
}  // namespace glyphreel
