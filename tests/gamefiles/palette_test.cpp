/*
 * Checks how LoadPalette turns a text of 48 tags into 16 packed colours, and which files it
 * refuses. A tag's place decides which component it fills, but its number comes from looking its
 * key up in the whole text, so repeated or overlapping keys can fetch another tag's number. Most
 * tests start from numbered tags, where component n is n, replace a few and compare every
 * component, so a change that leaks elsewhere shows. The text goes through a real file in a
 * temporary folder.
 */
#include "gamefiles/palette.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "refusal.h"
#include "temp_folder.h"

namespace glyphreel {
namespace {

constexpr int kTags = 48;

// Three tags make one entry, in the order red, green, blue: tag 46 is COLOR15_G, as 46 / 3 is 15
// and 46 % 3 is 1.
std::string TagName(int n) { return "COLOR" + std::to_string(n / 3) + "_" + "RGB"[n % 3]; }

// Tag n reads [COLORk_X:n], so every component tells which tag it came from.
std::vector<std::string> NumberedTags() {
  std::vector<std::string> tags;
  for (int n = 0; n < kTags; ++n) tags.push_back("[" + TagName(n) + ":" + std::to_string(n) + "]");
  return tags;
}

// The line end goes between tags only, so a test that wants one after the last tag adds it itself.
std::string Joined(const std::vector<std::string>& tags, const std::string& line_end = "\n") {
  std::string text;
  for (const std::string& tag : tags) text += (text.empty() ? "" : line_end) + tag;
  return text;
}

// The 48 components back out of a palette whose components all lie from 0 to 255.
std::vector<int> Components(const std::vector<uint32_t>& palette) {
  std::vector<int> components;
  for (uint32_t entry : palette) {
    // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so this order gives back the
    // order of the tags: entry 1 of the numbered palette, 0x030405, yields 3, 4, 5.
    for (int shift : {16, 8, 0}) components.push_back(static_cast<int>(entry >> shift & 0xFF));
  }
  return components;
}

std::vector<int> NumberedComponents() {
  std::vector<int> components;
  for (int n = 0; n < kTags; ++n) components.push_back(n);
  return components;
}

// When nothing is thrown the result is a text that no expected message equals, so the comparison
// fails and shows why. An exception of another type passes through and fails the test.
std::string RefusalOf(const std::string& path) {
  try {
    LoadPalette(path);
  } catch (const Refusal& refusal) {
    return refusal.what();
  }
  return "(no refusal)";
}

// Each test gets a new fixture object and so a folder of its own.
class PaletteTest : public testing::Test {
 protected:
  std::vector<uint32_t> Load(const std::string& text) {
    return LoadPalette(folder_.Write("colors.txt", text));
  }
  TempFolder folder_;
};

// The test framework accepts only letters, digits and underscores in these names and needs them
// distinct, so two rows must still differ once other characters have become underscores.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (char c : std::string(info.param.name))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

struct PackCase {
  const char* name;
  int entry;
  std::string red, green, blue;  // the values written into the entry's three tags
  uint32_t expected;
};

// The components are not cut to 8 bits: the result is red << 16 | green << 8 | blue in 32 bits.
// Green 256 gives 256 << 8 = 0x010000, which is red's lowest bit; red 65536 is shifted out
// altogether; blue -1 sets all bits, whatever red and green are. In the last row "12abc" reads as
// 12 and "0x1F" as 0, giving 0x0C0C00.
const PackCase kPackCases[] = {
    {"blue", 0, "0", "0", "128", 0x000080},
    {"white", 15, "255", "255", "255", 0xFFFFFF},
    {"green 256 spills into red", 3, "0", "256", "0", 0x010000},
    {"blue -1 fills all bits", 4, "200", "100", "-1", 0xFFFFFFFF},
    {"red 256 leaves only bit 24", 5, "256", "0", "0", 0x01000000},
    {"red -1", 6, "-1", "0", "0", 0xFFFF0000},
    {"green -1", 7, "0", "-1", "0", 0xFFFFFF00},
    {"red shifted out", 8, "65536", "0", "0", 0x00000000},
    {"largest red", 9, "2147483647", "0", "0", 0xFFFF0000},
    {"smallest blue", 10, "0", "0", "-2147483648", 0x80000000},
    {"padded, trailing letters, hex", 11, " 12 ", "12abc", "0x1F", 0x0C0C00},
};

// The fixture is already a test class, so only the parameter interface is added to it.
class PackTable : public PaletteTest, public testing::WithParamInterface<PackCase> {};

TEST_P(PackTable, EntryIsPackedAsItsComponentsCome) {
  const PackCase& c = GetParam();
  std::vector<std::string> tags = NumberedTags();
  const std::string* values[] = {&c.red, &c.green, &c.blue};
  for (int i = 0; i < 3; ++i) {
    // Entry 15 takes tags 45, 46 and 47.
    const int n = 3 * c.entry + i;
    tags[n] = "[" + TagName(n) + ":" + *values[i] + "]";
  }
  const std::vector<uint32_t> palette = Load(Joined(tags));
  const std::vector<uint32_t> numbered = Load(Joined(NumberedTags()));
  // Stops here on a wrong size, before the loop indexes the numbered palette by the same k.
  ASSERT_EQ(palette.size(), 16u);
  for (size_t k = 0; k < palette.size(); ++k) {
    SCOPED_TRACE("entry " + std::to_string(k));
    // The other entries must match the numbered palette, so a component that spills over stays
    // within its own entry.
    EXPECT_EQ(palette[k], static_cast<int>(k) == c.entry ? c.expected : numbered[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(LoadPalette, PackTable, testing::ValuesIn(kPackCases), CaseName<PackCase>);

// A row lists only the tags it replaces and the components that then differ from their own number;
// an empty expected list means the palette is unchanged.
struct TagsCase {
  const char* name;
  std::vector<std::pair<int, std::string>> tags;  // tag place, the tag as written
  std::vector<std::pair<int, int>> expected;      // component, its value; others keep n
};

// A value that can't be read repeats the component before it, even from the previous entry: an
// empty tag 3 gets 2, the blue of entry 0. With nothing before it the result is 0. Each row keeps
// the text at 48 each of '[', ':' and ']', as other counts are refused; this is why some tags
// carry a second colon or bracket to make up for one missing elsewhere.
const TagsCase kTagsCases[] = {
    {"two tags of one name take the first's number",
     {{0, "[SAME:10]"}, {1, "[SAME:20]"}},
     {{0, 10}, {1, 10}}},
    {"a key ending an earlier key finds the earlier tag",
     {{0, "[XB:10]"}, {1, "[B:20]"}},
     {{0, 10}, {1, 10}}},
    {"swapped numbers swap red and green",
     {{0, "[COLOR0_R:1]"}, {1, "[COLOR0_G:0]"}},
     {{0, 1}, {1, 0}}},
    {"swapped names change nothing", {{0, "[COLOR0_G:0]"}, {1, "[COLOR0_R:1]"}}, {}},
    {"a non-number repeats the value before it",
     {{0, "[COLOR0_R:10]"}, {1, "[COLOR0_G:x]"}, {2, "[COLOR0_B:30]"}},
     {{0, 10}, {1, 10}, {2, 30}}},
    {"a non-number first gives 0", {{0, "[COLOR0_R:x]"}, {1, "[COLOR0_G:x]"}}, {{0, 0}, {1, 0}}},
    {"an empty value repeats across entries", {{3, "[COLOR1_R:]"}}, {{3, 2}}},
    {"an out of range value repeats", {{3, "[COLOR1_R:2147483648]"}}, {{3, 2}}},
    // [K] has no colon of its own: its key runs on to the next tag's colon, and its value from
    // there to the end of the text, as the ']' found lies inside the key.
    {"a tag without a colon borrows the next tag's",
     {{5, "[K]"}, {6, "[COLOR2_R:60]"}, {7, "[COLOR2_G:70:]"}},
     {{5, 60}, {6, 60}, {7, 70}}},
    {"a last tag without a colon after it finds nothing",
     {{46, "[COLOR15_G:46:]"}, {47, "[Z]"}},
     {{47, 46}}},
    {"a last '[' gives the empty key, so the first colon's value",
     {{0, "[COLOR0_R:5]"}, {46, "[COLOR15_G:46]]"}, {47, "COLOR15_B:47 ["}},
     {{0, 5}, {47, 5}}},
};

class TagsTable : public PaletteTest, public testing::WithParamInterface<TagsCase> {};

TEST_P(TagsTable, PlaceDecidesTheComponentAndTheKeyFindsItsValue) {
  std::vector<std::string> tags = NumberedTags();
  for (const auto& [place, tag] : GetParam().tags) tags[place] = tag;
  std::vector<int> expected = NumberedComponents();
  for (const auto& [component, value] : GetParam().expected) expected[component] = value;
  EXPECT_EQ(Components(Load(Joined(tags))), expected);
}

INSTANTIATE_TEST_SUITE_P(LoadPalette, TagsTable, testing::ValuesIn(kTagsCases), CaseName<TagsCase>);

// The line of prose in front has no bracket or colon, so it doesn't disturb the counts.
TEST_F(PaletteTest, TagNamesDoNotMatterWhileTheyAreDistinct) {
  std::vector<std::string> tags;
  for (int n = 0; n < kTags; ++n) {
    tags.push_back("[T" + std::to_string(n) + "X:" + std::to_string(n) + "]");
  }
  EXPECT_EQ(Components(Load("The display colours.\n" + Joined(tags))), NumberedComponents());
}

TEST_F(PaletteTest, CarriageReturnLineEndsGiveTheSamePalette) {
  std::vector<std::string> tags = NumberedTags();
  // The line ends and blanks before the 4 are skipped as white space, and the number ends at the
  // next carriage return.
  tags[4] = "[" + TagName(4) + ":\r\n  4\r\n]";
  EXPECT_EQ(Load(Joined(tags, "\r\n") + "\r\n"), Load(Joined(tags, "\n") + "\n"));
  EXPECT_EQ(Components(Load(Joined(tags, "\r\n"))), NumberedComponents());
}

// The message is only the middle part; the test adds the prefix and the quoted path. No file and
// an empty file are different cases with different messages.
struct RefusalCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file at all
  const char* message;
};

std::string WithoutLastTag() {
  std::vector<std::string> tags = NumberedTags();
  tags.pop_back();
  return Joined(tags);
}

// One surplus colon, '[' or ']' is enough for a refusal, even in a comment or when all 48 tags are
// good.
const RefusalCase kRefusalCases[] = {
    {"47 tags", WithoutLastTag(), "Invalid color data in"},
    {"49 tags", Joined(NumberedTags()) + "\n[EXTRA:1]", "Invalid color data in"},
    {"colon in a comment", "Colours: in RGB\n" + Joined(NumberedTags()), "Invalid color data in"},
    {"bracket in a comment", "[ Colours\n" + Joined(NumberedTags()), "Invalid color data in"},
    {"extra closing bracket", Joined(NumberedTags()) + "]", "Invalid color data in"},
    {"empty file", "", "Invalid color data in"},
    {"missing file", std::nullopt, "Couldn't open color file"},
};

class RefusalTable : public testing::TestWithParam<RefusalCase> {
 protected:
  TempFolder folder_;
};

TEST_P(RefusalTable, MessageQuotesThePathAsGiven) {
  const RefusalCase& c = GetParam();
  // The %s must come out unchanged, which it would not if the path were used as a printf format.
  const std::string name = "odd %s name.txt";
  if (c.content) folder_.Write(name, *c.content);
  // The doubled slash is the user's and must be shown as it came.
  const std::string path = folder_.path().string() + "//" + name;
  EXPECT_EQ(RefusalOf(path), std::string("Glyphreel: ") + c.message + " '" + path + "'");
}

INSTANTIATE_TEST_SUITE_P(LoadPalette, RefusalTable, testing::ValuesIn(kRefusalCases),
                         CaseName<RefusalCase>);

// The name as the system would see it ends at the NUL, where a good palette file waits.
TEST_F(PaletteTest, PathWithNulIsNotCutShort) {
  const std::string good = folder_.Write("colors.txt", Joined(NumberedTags()));
  // The NUL is added as a counted string, because a literal that began with it would append
  // nothing.
  const std::string path = good + std::string(1, '\0') + ".bak";
  // The message shows the NUL as two characters, a backslash and a zero, and keeps what follows
  // it.
  EXPECT_EQ(RefusalOf(path), "Glyphreel: Couldn't open color file '" + good + "\\0.bak'");
}

// Needs the game's own file and is skipped where that is absent.
TEST(LoadPalette, GameDefaultPalette) {
  const std::string path = std::string(GLYPHREEL_DFDATA) + "/data/init/colors.txt";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no game folder at " << GLYPHREEL_DFDATA;
  const std::vector<uint32_t> expected = {
      0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
      0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  EXPECT_EQ(LoadPalette(path), expected);
}

}  // namespace
}  // namespace glyphreel
