// Well-formed CCMV movies: four uncompressed bytes a cell, colours folded into one attribute.
#include <gtest/gtest.h>

#include "movie_test_support.h"

namespace glyphreel {
namespace {

using movietest::Decode;
using movietest::DistinctFrames;
using movietest::Hex;
using movietest::PlanesOf;
using moviewriter::Bytes;
using moviewriter::CcmvCell;
using moviewriter::Join;
using moviewriter::Words;
using moviewriter::WriteCcmv;
using moviewriter::WriteCcmvCells;

struct FoldCase {
  CcmvCell cell;
  uint8_t attribute;
};

class CcmvFoldTest : public testing::TestWithParam<FoldCase> {};

// The colour bytes are not masked: out-of-range values spill into the neighbouring fields.
TEST_P(CcmvFoldTest, ColourBytesFoldIntoOneAttribute) {
  const FoldCase& c = GetParam();
  const DecodedMovie movie = Decode(WriteCcmvCells(1, 1, 1, {c.cell}));
  ASSERT_EQ(movie.frame_count, 1);
  EXPECT_EQ(movie.glyphs, Bytes{c.cell.glyph});
  EXPECT_EQ(movie.attributes, Bytes{c.attribute});
}

INSTANTIATE_TEST_SUITE_P(
    , CcmvFoldTest,
    testing::Values(FoldCase{{65, 2, 1, 1}, 0x4A},    // foreground 2 on 1, bright
                    FoldCase{{65, 2, 1, 200}, 0x4A},  // any non-zero bright byte is bright
                    FoldCase{{0, 7, 7, 0}, 0x3F},     //
                    FoldCase{{1, 9, 0, 0}, 0x09},     // foreground spills into background
                    FoldCase{{1, 1, 9, 0}, 0x49},     // background spills into bright
                    FoldCase{{1, 0, 16, 0}, 0x80},    // ... and into bit 7
                    FoldCase{{1, 0, 32, 0}, 0x00},    // higher background bits fall off
                    FoldCase{{255, 255, 255, 255}, 0xFF}));

TEST(CcmvDecoderTest, DecodesFramesInOrder) {
  const auto frames = DistinctFrames(80, 25, 2);
  // The writer keeps bits 0-6 only; the planes to expect lose bit 7 the same way.
  auto expected = PlanesOf(frames);
  for (uint8_t& attribute : expected.attributes) attribute &= 0x7F;
  const Bytes file = WriteCcmv(80, 25, frames);
  ASSERT_EQ(file.size(), 12u + 16000u);

  const DecodedMovie movie = Decode(file);
  EXPECT_FALSE(movie.is_cmv);
  EXPECT_EQ(movie.columns, 80);
  EXPECT_EQ(movie.rows, 25);
  EXPECT_EQ(movie.cells_per_frame, 2000);
  EXPECT_EQ(movie.delay, 0);
  EXPECT_EQ(movie.frame_count, 2);
  EXPECT_EQ(movie.glyphs, expected.glyphs);
  EXPECT_EQ(movie.attributes, expected.attributes);
}

TEST(CcmvDecoderTest, ZeroFramesInATwelveByteFile) {
  const DecodedMovie movie = Decode(Words({0, 80, 25}));
  EXPECT_FALSE(movie.is_cmv);
  EXPECT_EQ(movie.frame_count, 0);
  EXPECT_TRUE(movie.glyphs.empty());
  EXPECT_TRUE(movie.attributes.empty());
}

TEST(CcmvDecoderTest, BytesAfterTheLastCellAreIgnored) {
  const DecodedMovie movie = Decode(
      Join({WriteCcmvCells(1, 2, 1, {{10, 1, 0, 0}, {11, 2, 0, 0}}), Hex("ff ff ff ff 07")}));
  EXPECT_EQ(movie.frame_count, 1);
  EXPECT_EQ(movie.glyphs, Hex("0a 0b"));
  EXPECT_EQ(movie.attributes, Hex("01 02"));
}

// Any first word other than a CMV version is a CCMV frame count, whatever the file is called.
TEST(CcmvDecoderTest, SmallFirstWordIsAFrameCount) {
  const DecodedMovie movie =
      Decode(WriteCcmvCells(5, 1, 1, std::vector<CcmvCell>(5, {1, 2, 3, 0})));
  EXPECT_FALSE(movie.is_cmv);
  EXPECT_EQ(movie.frame_count, 5);
  EXPECT_EQ(movie.glyphs, Bytes(5, 1));
  EXPECT_EQ(movie.attributes, Bytes(5, 0x1A));
}

}  // namespace
}  // namespace glyphreel
