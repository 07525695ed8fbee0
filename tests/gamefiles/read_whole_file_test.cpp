#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "gamefiles/tag_lookup.h"
#include "temp_folder.h"

namespace glyphreel {
namespace {

std::string EveryByteValue() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// Larger than any file buffer, so the text is taken over many refills.
std::string ManyBuffersOfBytes() {
  std::string bytes;
  uint32_t state = 12345;
  for (int i = 0; i < 300000; ++i) {
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

struct FileCase {
  const char* name;
  std::string bytes;
};

class WholeFileTable : public testing::TestWithParam<FileCase> {
 protected:
  TempFolder folder_;
};

TEST_P(WholeFileTable, BinaryReadGivesEveryByteAndClosesTheFile) {
  const std::string path = folder_.Write("file.bin", GetParam().bytes);
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file.good());
  EXPECT_EQ(ReadWholeFile(file), GetParam().bytes);
  EXPECT_FALSE(file.is_open());
}

INSTANTIATE_TEST_SUITE_P(ReadWholeFile, WholeFileTable,
                         testing::Values(FileCase{"empty", ""},
                                         FileCase{"every_byte_value", EveryByteValue()},
                                         FileCase{"many_buffers", ManyBuffersOfBytes()}),
                         [](const testing::TestParamInfo<FileCase>& info) {
                           return std::string(info.param.name);
                         });

// Where the system lets a folder be opened like a file, reading it fails at once: that ends the
// text and raises nothing, even from a stream told to throw on errors.
TEST(ReadWholeFile, ReadErrorEndsTheTextWithoutRaising) {
  TempFolder folder;
  std::ifstream file(folder.path(), std::ios::binary);
  if (!file.is_open()) GTEST_SKIP() << "this system does not open a folder as a file";
  file.exceptions(std::ios::badbit | std::ios::failbit);
  std::string text = "before";
  EXPECT_NO_THROW(text = ReadWholeFile(file));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(file.is_open());
}

TEST(ReadWholeFile, StreamThatNeverOpenedGivesNothing) {
  TempFolder folder;
  std::ifstream file(folder.path() / "missing.txt");
  EXPECT_EQ(ReadWholeFile(file), "");
  EXPECT_FALSE(file.is_open());
}

}  // namespace
}  // namespace glyphreel
