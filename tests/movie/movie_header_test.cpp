/*
 * Checks how a movie's opening words become a MovieHeader: which kind the file is, its grid, its
 * delay and where its frame data starts. Most tests build a few words in memory and pass them
 * through Read, so no movie file is needed. The last test writes its inputs to disk and holds the
 * file-based reader to the in-memory one, comparing fields and refusal texts.
 */
#include "movie/movie_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movie/movie_file.h"
#include "movie_test_support.h"
#include "refusal.h"

namespace glyphreel {
namespace {

using moviewriter::Bytes;
using moviewriter::CmvHeader;
using moviewriter::Compress;
using moviewriter::Join;
using moviewriter::Words;

MovieHeader Read(const Bytes& bytes) { return ReadMovieHeader(bytes.data(), bytes.size()); }

// The version is 0 for kCcmv, whose first word is a frame count instead.
struct KindCase {
  uint32_t first_word;
  MovieKind kind;
  uint32_t version;
};

class MovieKindTest : public testing::TestWithParam<KindCase> {};

// Only the first word decides; the extension never reaches the decoder.
TEST_P(MovieKindTest, FirstWordDecidesTheKind) {
  const KindCase& c = GetParam();
  // The same words suit both layouts because columns and rows are the second and third words in
  // each. The fourth and fifth matter to CMV alone, as delay and sound count.
  const MovieHeader header = Read(Words({c.first_word, 80, 25, 4, 0}));
  EXPECT_EQ(header.kind, c.kind);
  EXPECT_EQ(header.version, c.version);
  EXPECT_EQ(header.columns, 80);
  EXPECT_EQ(header.rows, 25);
}

// The refused neighbours 9999, 10002 and 10004 show that versions are matched exactly, not as a
// range. The empty first argument leaves the suite without a name prefix.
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

// Version 10001 starts at 12820 plus 50 bytes for each sound, so 3 sounds give 12820 + 150 =
// 12970. The other two versions start right after four words, at 16.
INSTANTIATE_TEST_SUITE_P(, CmvStartOffsetTest,
                         testing::Values(StartCase{10000, 0, 16}, StartCase{10005, 0, 16},
                                         StartCase{10001, 0, 12820}, StartCase{10001, 3, 12970}));

TEST(MovieHeaderTest, HugeSoundCountGivesAStartFarPastAnyFile) {
  // The sum needs 64 bits: in 32 bits it would wrap to 12770, which looks like a usable offset.
  // Only five words are given, so the header must be readable without the data it points past.
  const MovieHeader header = Read(Words({10001, 80, 25, 2, 0xFFFFFFFFu}));
  EXPECT_EQ(header.start_offset, 12820 + 50 * uint64_t{0xFFFFFFFFu});
}

TEST(MovieHeaderTest, CcmvFieldsComeFromTheFirstThreeWords) {
  // Seven frames of 3 x 2 cells; the three words take 12 bytes, hence the start offset. This kind
  // stores no delay, so 0 is reported.
  const MovieHeader header = Read(Words({7, 3, 2}));
  EXPECT_EQ(header.kind, MovieKind::kCcmv);
  EXPECT_EQ(header.ccmv_frame_count, 7);
  EXPECT_EQ(header.cells_per_frame(), 6);
  EXPECT_EQ(header.delay, 0);
  EXPECT_EQ(header.start_offset, 12u);
}

TEST(MovieHeaderTest, CmvDelayIsKeptAsStoredEvenWhenNegative) {
  EXPECT_EQ(Read(Words({10000, 1, 1, static_cast<uint32_t>(-3)})).delay, -3);
}

// The Reelcutter's files begin with a zlib header, whose two bytes are the low half of the
// first word; any frame count sharing that low half is refused the same way.
TEST(MovieHeaderTest, ZlibWrappedMoviesAreRefusedWhateverFollows) {
  // 40056 is 0x9C78, stored low byte first as 78 9C; 105592 is 0x19C78, the same low half with a
  // higher bit set.
  for (uint32_t first_word : {40056u, 105592u, 0xFFFF9C78u}) {
    SCOPED_TRACE(first_word);
    // Three words would be a complete CCMV header, so the refusal comes from the first word and
    // not from a lack of bytes.
    EXPECT_THROW(Read(Words({first_word, 80, 25})), Refusal);
  }
}

// The header read from a file's first bytes is the one read from the whole file, refusals and
// their words included, whatever the kind and however short the file.
TEST(MovieHeaderTest, AFileGivesFromItsFirstBytesTheHeaderOfItsWhole) {
  const std::vector<std::pair<const char*, Bytes>> kFiles = {
      {"cmv 10000", Join({CmvHeader(10000, 80, 25, 4), Words({9, 1, 2, 3})})},
      {"cmv 10001 with sounds", CmvHeader(10001, 6, 4, 2, 3)},
      {"cmv 10001 cut in its header", Words({10001, 6, 4, 2})},
      {"ccmv", Join({Words({2, 3, 1}), Bytes(24, 7)})},
      {"ccmv with too many cells", Words({0x7FFFFFFFu, 200, 75})},
      {"a stub", Bytes{1, 2, 3, 4, 5}},
      {"zlib-wrapped", Compress(Words({2, 3, 1, 0, 0, 0}))},
  };
  const std::string path = std::string(GLYPHREEL_TEST_OUTPUT) + "/header-read.cmv";
  for (const auto& [name, bytes] : kFiles) {
    SCOPED_TRACE(name);
    moviewriter::WriteFile(path, bytes);
    // Each text stays empty unless its reader refuses, so comparing the two also catches one
    // reader refusing what the other accepts.
    std::string whole_refusal, first_refusal;
    // Both start out value-initialised, so the field comparisons below still hold when both
    // readers throw before assigning.
    MovieHeader whole{}, first{};
    try {
      whole = Read(bytes);
    } catch (const Refusal& refusal) {
      whole_refusal = refusal.what();
    }
    try {
      first = ReadMovieFileHeader(path);
    } catch (const Refusal& refusal) {
      first_refusal = refusal.what();
    }
    EXPECT_EQ(first_refusal, whole_refusal);
    EXPECT_EQ(first.kind, whole.kind);
    EXPECT_EQ(first.version, whole.version);
    EXPECT_EQ(first.columns, whole.columns);
    EXPECT_EQ(first.rows, whole.rows);
    EXPECT_EQ(first.delay, whole.delay);
    EXPECT_EQ(first.sound_count, whole.sound_count);
    EXPECT_EQ(first.ccmv_frame_count, whole.ccmv_frame_count);
    EXPECT_EQ(first.start_offset, whole.start_offset);
  }
  // A path that cannot be opened must end in the same exception type as malformed content.
  EXPECT_THROW(ReadMovieFileHeader(std::string(GLYPHREEL_TEST_OUTPUT) + "/none.cmv"), Refusal);
}

}  // namespace
}  // namespace glyphreel
