// Every movie the decoder must refuse, with the exact message it gives.
#include <gtest/gtest.h>

#include "movie/movie_store.h"
#include "movie_test_support.h"
#include "refusal.h"

namespace glyphreel {
namespace {

using movietest::Decode;
using movietest::Hex;
using moviewriter::Bytes;
using moviewriter::Chunk;
using moviewriter::CmvHeader;
using moviewriter::Compress;
using moviewriter::Join;
using moviewriter::Words;

// One refused movie: the bytes of the whole file and the full text of the refusal. The message is
// compared in full, so a change to the decoder's wording, or to a number it prints, has to be
// repeated here.
struct MalformedCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  Bytes movie;
  std::string message;
};

// GoogleTest prints the parameter through this; without it a failing case would be shown as a dump
// of its contents.
std::ostream& operator<<(std::ostream& out, const MalformedCase& c) { return out << c.name; }

// Shared by the four rows whose first two bytes are 78 9c. One of those files is just these two
// bytes, so this refusal has to come before the check that a header of 12 bytes is present.
const std::string kReelcutter =
    "Glyphreel: CCMVs from the Reelcutter are currently unsupported! See Glyphreel.txt for "
    "details.";

// Puts the given bytes behind a valid 16-byte header for a 1 x 1 movie, so that only those bytes
// can be at fault. This is why the messages place the first chunk at byte offset 16.
Bytes Cmv10000(const Bytes& after_header) {
  return Join({CmvHeader(10000, 1, 1, 2), after_header});
}

// A well-formed zlib stream of one 1 x 1 frame (glyph 0x41, attribute 0x07).
const Bytes kOneFrameStream = Compress(Hex("41 07"));

// Cuts n bytes off the end; n must not exceed the size, or the unsigned subtraction wraps. A zlib
// stream ends in a 4-byte Adler-32 check value, so n = 4 removes exactly that value and n = 1
// leaves three of its bytes, with the compressed data whole in both cases.
Bytes WithoutLast(Bytes bytes, size_t n) {
  bytes.resize(bytes.size() - n);
  return bytes;
}

// Spoils the check value but keeps the length: the stream still reaches its end, and inflate()
// then reports a data error (-3) instead of running out of input. XOR with 0xFF changes the byte
// whatever it was. The input must not be empty.
Bytes WithLastByteFlipped(Bytes bytes) {
  bytes.back() ^= 0xFF;
  return bytes;
}

// Rows sit on the edge of the limit they test. 46341 x 46341 is 2147488281 cells, just over
// 2147483647, while 46340 squared still fits. At four bytes a cell, 1 << 29 CCMV cells take
// 2147483648 bytes, one too many; one cell fewer passes that limit and fails on file size instead,
// needing 12 + 4 x 536870911 = 2147483656 bytes. A second chunk starts at 16 + 4 + the first
// stream's size, hence the 20 in its offset. The table must stay below kReelcutter and
// kOneFrameStream, which are initialised in order of definition.
const MalformedCase kCases[] = {
    // The first word, before anything else.
    {"reelcutter_two_bytes", Hex("78 9c"), kReelcutter},
    // A whole zlib stream at the default level, as the Reelcutter writes it.
    {"reelcutter_stream", Hex("789c6360 64626661 6563e7e0 e4e2e6e1 e5e30700 02b80079"),
     kReelcutter},
    {"ccmv_frame_count_40056", Words({40056, 80, 25}), kReelcutter},
    {"ccmv_frame_count_105592", Words({105592, 80, 25}), kReelcutter},

    // Files shorter than their header.
    {"empty", Hex(""),
     "Glyphreel: the movie file is too short: it has 0 bytes, but its header takes 12 bytes"},
    {"one_byte", Hex("10"),
     "Glyphreel: the movie file is too short: it has 1 byte, but its header takes 12 bytes"},
    {"eleven_bytes", Hex("05000000 50000000 190000"),
     "Glyphreel: the movie file is too short: it has 11 bytes, but its header takes 12 bytes"},
    {"cmv_without_delay", Words({10000, 80, 25}),
     "Glyphreel: the CMV movie (version 10000) is too short: it has 12 bytes, but its header "
     "takes 16 bytes"},
    {"cmv10005_cut_in_delay", Hex("15270000 50000000 19000000 020000"),
     "Glyphreel: the CMV movie (version 10005) is too short: it has 15 bytes, but its header "
     "takes 16 bytes"},
    {"cmv10001_without_sound_count", Words({10001, 80, 25, 2}),
     "Glyphreel: the CMV movie (version 10001) is too short: it has 16 bytes, but its header "
     "takes 20 bytes"},

    // Grids of no cells, or of more than a signed 32-bit count holds.
    {"cmv_zero_columns", Words({10000, 0, 25, 2}),
     "Glyphreel: the movie's frame size of 0 columns by 25 rows is invalid: columns and rows "
     "must each be at least 1"},
    {"cmv_negative_rows", Words({10005, 80, static_cast<uint32_t>(-1), 2}),
     "Glyphreel: the movie's frame size of 80 columns by -1 rows is invalid: columns and rows "
     "must each be at least 1"},
    {"ccmv_zero_rows", Words({0, 80, 0}),
     "Glyphreel: the movie's frame size of 80 columns by 0 rows is invalid: columns and rows "
     "must each be at least 1"},
    {"cells_overflow", Words({10000, 46341, 46341, 2}),
     "Glyphreel: the movie's frame size of 46341 columns by 46341 rows is too large: a frame "
     "holds at most 2147483647 cells"},
    {"ccmv_cells_overflow", Words({1, 0x7FFFFFFF, 2}),
     "Glyphreel: the movie's frame size of 2147483647 columns by 2 rows is too large: a frame "
     "holds at most 2147483647 cells"},

    // CCMV frame counts and cells.
    {"ccmv_negative_frame_count", Words({0xFFFFFFFFu, 80, 25}),
     "Glyphreel: the movie is neither a CMV nor a CCMV: its first word, -1, is no CMV version "
     "(10000, 10001 or 10005) and, read as the frame count of a CCMV, is negative"},
    {"ccmv_cell_bytes_overflow", Words({1u << 29, 1, 1}),
     "Glyphreel: the CCMV movie is too large: 536870912 frames of 1 column by 1 row take "
     "2147483648 bytes of cells, more than the 2147483647 a CCMV can hold"},
    {"ccmv_largest_count_cut_off", Words({(1u << 29) - 1, 1, 1}),
     "Glyphreel: the CCMV movie is cut off: 536870911 frames of 1 by 1 cells need a file of "
     "2147483656 bytes, but it has 12"},
    {"ccmv_missing_last_cell", Join({Words({2, 1, 1}), Hex("41 02 01 00")}),
     "Glyphreel: the CCMV movie is cut off: 2 frames of 1 by 1 cells need a file of 20 bytes, "
     "but it has 16"},
    {"ccmv_missing_last_byte", Join({Words({1, 2, 1}), Hex("41 02 01 00 42 02 01")}),
     "Glyphreel: the CCMV movie is cut off: 1 frame of 2 by 1 cells need a file of 20 bytes, "
     "but it has 19"},

    // CMV chunks that do not lie inside the file.
    {"chunk_length_cut", Cmv10000(Hex("0c 00")),
     "Glyphreel: the CMV movie is cut off: the chunk at byte offset 16 needs 4 bytes for its "
     "length, but the file has only 2 left"},
    {"chunk_data_cut", Cmv10000(Chunk(100, Hex("78 9c 01 02 03 04 05 06 07 08"))),
     "Glyphreel: the CMV movie is cut off: the chunk at byte offset 16 declares 100 compressed "
     "bytes, but the file has only 10 after its length"},
    {"chunk_length_huge", Cmv10000(Chunk(0xFFFFFFFFu, kOneFrameStream)),
     "Glyphreel: the CMV movie is cut off: the chunk at byte offset 16 declares 4294967295 "
     "compressed bytes, but the file has only " +
         std::to_string(kOneFrameStream.size()) + " after its length"},
    {"second_chunk_length_cut", Cmv10000(Join({Chunk(kOneFrameStream), Hex("01")})),
     "Glyphreel: the CMV movie is cut off: the chunk at byte offset " +
         std::to_string(20 + kOneFrameStream.size()) +
         " needs 4 bytes for its length, but the file has only 1 left"},
    {"cmv10001_chunk_cut", Join({CmvHeader(10001, 1, 1, 2, 0), Hex("ff")}),
     "Glyphreel: the CMV movie is cut off: the chunk at byte offset 12820 needs 4 bytes for its "
     "length, but the file has only 1 left"},

    // zlib streams that end before their end marker.
    {"empty_chunk", Cmv10000(Chunk(Hex(""))),
     "Glyphreel: Couldn't decompress frames! The chunk at byte offset 16 is empty (its length "
     "is 0), but every chunk holds a complete zlib stream"},
    {"stream_header_only", Cmv10000(Chunk(Hex("78 9c"))),
     "Glyphreel: Couldn't decompress frames! The zlib stream of the chunk at byte offset 16 "
     "ends before its end marker: the chunk is cut short"},
    {"stream_without_check_value", Cmv10000(Chunk(WithoutLast(kOneFrameStream, 4))),
     "Glyphreel: Couldn't decompress frames! The zlib stream of the chunk at byte offset 16 "
     "ends before its end marker: the chunk is cut short"},
    {"stream_cut_in_check_value", Cmv10000(Chunk(WithoutLast(kOneFrameStream, 1))),
     "Glyphreel: Couldn't decompress frames! The zlib stream of the chunk at byte offset 16 "
     "ends before its end marker: the chunk is cut short"},

    // Corrupt streams: zlib's own result.
    {"wrong_check_value", Cmv10000(Chunk(WithLastByteFlipped(kOneFrameStream))),
     "Glyphreel: Couldn't decompress frames! inflate() error -3"},
    {"raw_deflate_without_zlib_header", Cmv10000(Chunk(Hex("73 64 77 e2 07 00"))),
     "Glyphreel: Couldn't decompress frames! inflate() error -3"},
    {"preset_dictionary_wanted", Cmv10000(Chunk(Hex("78 bb 00 00 00 01 73 64 77 e2 07 00"))),
     "Glyphreel: Couldn't decompress frames! inflate() error 2"},
};

class MalformedMovieTest : public testing::TestWithParam<MalformedCase> {};

// Goes through Decode, the road that produces all the frames at once.
TEST_P(MalformedMovieTest, IsRefusedWithItsMessage) {
  const MalformedCase& c = GetParam();
  try {
    Decode(c.movie);
    // FAIL() returns from the test, and is reached only if Decode came back without throwing. An
    // exception of another type is not caught here; GoogleTest reports it as a failure of the
    // case.
    FAIL() << "decoded without a refusal";
  } catch (const Refusal& refusal) {
    // The message is a std::string, so this compares the characters and not two pointers.
    EXPECT_EQ(refusal.what(), c.message);
  }
}

// The frame store checks the whole movie when it is opened, and so does `glyphreel info`'s survey:
// the same refusal, with the same words, before any frame is asked for.
TEST_P(MalformedMovieTest, IsRefusedAlikeWhenTheMovieStoreOpens) {
  const MalformedCase& c = GetParam();
  // The survey and the store each need a try block of their own: the first throw leaves its block,
  // so in a shared one Open would never be reached.
  try {
    // The "empty" row passes a size of 0, so the size has to be checked before anything is read
    // through the pointer.
    SurveyMovie(c.movie.data(), c.movie.size());
    FAIL() << "surveyed without a refusal";
  } catch (const Refusal& refusal) {
    EXPECT_EQ(refusal.what(), c.message);
  }
  try {
    MovieStore::Open(c.movie);
    FAIL() << "opened without a refusal";
  } catch (const Refusal& refusal) {
    EXPECT_EQ(refusal.what(), c.message);
  }
}

// Both tests above run for every row, so a case added to the table is checked against Decode,
// SurveyMovie and MovieStore::Open without further code.
INSTANTIATE_TEST_SUITE_P(, MalformedMovieTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace glyphreel
