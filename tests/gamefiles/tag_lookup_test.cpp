/*
 * Checks the lookup of a tag's value and the two reads that take a number or a word from it.
 * ReadTagValue finds the earliest place where the key is followed by a colon and returns a stream
 * of the text from there to the closing bracket, or to the end of the text if none is found.
 * ExtractInt and ExtractWord then read from that stream, skip leading white space, and on failure
 * set the stream's fail state and leave the target as it was. One large table covers single
 * values; the later tests cover repeated calls, near-matches and reads in sequence.
 */
#include "gamefiles/tag_lookup.h"

#include <gtest/gtest.h>

#include <cctype>
#include <locale>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace glyphreel {
namespace {

using std::string_literals::operator""s;

// Targets start with values no row produces, so a failed read that still wrote shows.
constexpr int32_t kUntouchedInt = 777;
// A plain >> would write 0 for "x" and the largest int for 2147483648, so comparing with these
// values tells a target left alone from one overwritten.
const std::string kUntouchedWord = "untouched";

// The number and the word are each read from the start of the value, so one row can expect 12 as
// the number and "12abc" as the word.
struct LookupCase {
  const char* name;
  std::string text;
  std::string key;
  std::string value;                // the whole content of the returned stream
  std::optional<int32_t> as_int;    // nullopt: the integer read fails
  std::optional<std::string> word;  // nullopt: the word read fails
};

// A key matches anywhere, even as the tail of a longer one or outside brackets, and may bring its
// own colon. The empty key matches the first colon. For "X]Y" in "[X]Y:3]" the first ']' lies
// inside the key, so it does not end the value, which runs on as "3]". A number stops at the first
// character that can't belong to it: "0x1F" gives 0 and "1,000" gives 1.
const LookupCase kLookupCases[] = {
    {"plain", "[FULLFONT:curses_800x600.png]", "FULLFONT", "curses_800x600.png", std::nullopt,
     "curses_800x600.png"},
    {"key with its colon", "[FULLFONT:curses_800x600.png]", "FULLFONT:", "curses_800x600.png",
     std::nullopt, "curses_800x600.png"},
    {"first of two wins", "[A:1][A:2]", "A", "1", 1, "1"},
    {"tail of a longer key", "[AB:1][B:2]", "B", "1", 1, "1"},
    {"no bracket needed", "note: A:7] here\n[A:1]", "A", "7", 7, "7"},
    {"case sensitive", "[A:1]", "a", "", std::nullopt, std::nullopt},
    {"key nowhere", "[A:1]", "B", "", std::nullopt, std::nullopt},
    {"empty text", "", "A", "", std::nullopt, std::nullopt},
    {"no closing bracket", "[A:1 and the rest\nof the text", "A", "1 and the rest\nof the text", 1,
     "1"},
    {"empty value", "[A:]", "A", "", std::nullopt, std::nullopt},
    {"padded", "[A: 12 ]", "A", " 12 ", 12, "12"},
    {"digits then letters", "[A:12abc]", "A", "12abc", 12, "12abc"},
    {"negative", "[A:-3]", "A", "-3", -3, "-3"},
    {"plus sign", "[A:+5]", "A", "+5", 5, "+5"},
    {"hex is not read", "[A:0x1F]", "A", "0x1F", 0, "0x1F"},
    {"not a number", "[A:x]", "A", "x", std::nullopt, "x"},
    {"largest", "[A:2147483647]", "A", "2147483647", 2147483647, "2147483647"},
    {"one past the largest", "[A:2147483648]", "A", "2147483648", std::nullopt, "2147483648"},
    {"smallest", "[A:-2147483648]", "A", "-2147483648", INT32_MIN, "-2147483648"},
    {"one below the smallest", "[A:-2147483649]", "A", "-2147483649", std::nullopt, "-2147483649"},
    {"past 64 bits", "[A:99999999999999999999]", "A", "99999999999999999999", std::nullopt,
     "99999999999999999999"},
    {"leading zeros", "[A:000000000000000000042]", "A", "000000000000000000042", 42,
     "000000000000000000042"},
    {"no grouping", "[A:1,000]", "A", "1,000", 1, "1,000"},
    {"sign alone", "[A:-]", "A", "-", std::nullopt, "-"},
    {"two signs", "[A:+-5]", "A", "+-5", std::nullopt, "+-5"},
    {"space after sign", "[A:- 5]", "A", "- 5", std::nullopt, "-"},
    {"all white space kinds", "[A:\t\n\v\f\r 9]", "A", "\t\n\v\f\r 9", 9, "9"},
    {"two words", "[A:two words]", "A", "two words", std::nullopt, "two"},
    {"only white space", "[A:   ]", "A", "   ", std::nullopt, std::nullopt},
    {"across a line end", "[A:1\n2]", "A", "1\n2", 1, "1"},
    {"empty key", "x [B:5] [C:6]", "", "5", 5, "5"},
    {"bracket inside the key", "[X]Y:3]", "X]Y", "3]", 3, "3]"},
    // A search that gives up a partial match and goes on after it misses these.
    {"match inside a false start", "AAAB:9]", "AAB", "9", 9, "9"},
    {"match overlapping a repeat", "[ABABABC:4]", "ABABC", "4", 4, "4"},
    // Bytes above 127 are neither white space nor digits, whatever the sign of char.
    {"no-break space is no space",
     "[A:\xA0"
     "5]",
     "A",
     "\xA0"
     "5",
     std::nullopt,
     "\xA0"
     "5"},
    {"high bytes in a word", "[A:caf\xE9 au lait]", "A", "caf\xE9 au lait", std::nullopt,
     "caf\xE9"},
    {"NUL inside a word", "[A:a\0b c]"s, "A", "a\0b c"s, std::nullopt, "a\0b"s},
};

class LookupTable : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupTable, ValueAndExtractions) {
  const LookupCase& c = GetParam();
  EXPECT_EQ(ReadTagValue(c.key, c.text).str(), c.value);

  // Each read gets a new stream, as the one before has moved its position and may have left it
  // failed.
  std::stringstream for_int = ReadTagValue(c.key, c.text);
  int32_t number = kUntouchedInt;
  EXPECT_EQ(ExtractInt(for_int, number), c.as_int.has_value());
  EXPECT_EQ(number, c.as_int.value_or(kUntouchedInt));
  EXPECT_EQ(for_int.fail(), !c.as_int.has_value());

  std::stringstream for_word = ReadTagValue(c.key, c.text);
  std::string word = kUntouchedWord;
  EXPECT_EQ(ExtractWord(for_word, word), c.word.has_value());
  EXPECT_EQ(word, c.word.value_or(kUntouchedWord));
  EXPECT_EQ(for_word.fail(), !c.word.has_value());
}

INSTANTIATE_TEST_SUITE_P(TagLookup, LookupTable, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) {
                           std::string name;
                           // Test names may hold only letters, digits and underscores. The cast is
                           // needed because isalnum is undefined for negative char values.
                           for (char ch : std::string(info.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// No call may leave anything behind that changes the next, such as a position from which the
// search goes on to the second tag.
TEST(TagLookup, SameTextGivesTheSameValueEveryTime) {
  const std::string text = "[A:1][A:2]";
  for (int round = 0; round < 3; ++round) EXPECT_EQ(ReadTagValue("A", text).str(), "1");
}

// Text written to the stream has to land after the value. A string stream opened the usual way
// writes from its start, so the "3" would overwrite the "1" and the number would be 32, not 123.
TEST(TagLookup, ValueStreamReadsFromItsStartAndTakesMoreAtItsEnd) {
  std::stringstream value = ReadTagValue("A", "[A:12]");
  EXPECT_EQ(value.tellg(), 0);
  value << "3";
  int32_t number = 0;
  ASSERT_TRUE(ExtractInt(value, number));
  EXPECT_EQ(number, 123);
}

// Texts made of pieces of the key are full of false starts and overlapping near-matches; the
// value must begin right after the earliest match all the same.
TEST(TagLookup, FirstMatchIsTheEarliestAmongNearMatches) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(2024);
  for (int round = 0; round < 20000; ++round) {
    std::string key;
    // The length is drawn once, before the loop: one to seven letters, each a or b, and then the
    // colon.
    for (size_t length = 1 + random() % 7; key.size() < length;) key += "ab"[random() % 2];
    key += ':';
    std::string text;
    for (int piece = 0; piece < 12; ++piece) {
      // About one piece in four is a single character and the others are cut from the key. For the
      // key "aab:", the pieces "a" and "aab:" side by side make a false start with the true match
      // inside it.
      const size_t from = random() % key.size();
      text += random() % 4 == 0 ? std::string(1, "ab:]"[random() % 4])
                                : key.substr(from, 1 + random() % (key.size() - from));
    }
    // In about half the rounds the whole key is added at the end, so a match is certain there; the
    // others may have none.
    if (random() % 2 == 0) text += key;
    const size_t match = text.find(key);
    const std::string value = ReadTagValue(key, text).str();
    if (match == std::string::npos) {
      ASSERT_EQ(value, "") << "text " << text << ", key " << key;
    } else {
      // Compares as many characters as the value has, which checks where the value begins. Where
      // it ends is covered by the table's rows.
      ASSERT_EQ(text.compare(match + key.size(), value.size(), value), 0)
          << "text " << text << ", key " << key;
    }
  }
}

// Each read stops at the first character it cannot use and leaves it for the next read.
TEST(Extraction, ReadsFollowOneAnother) {
  // The first number stops before the "a", so the word that follows is "abc" with nothing skipped;
  // the blanks and the tab are skipped by the reads after them.
  std::istringstream in(" 12abc  -7\tlast");
  int32_t number = 0;
  std::string word;
  ASSERT_TRUE(ExtractInt(in, number));
  EXPECT_EQ(number, 12);
  ASSERT_TRUE(ExtractWord(in, word));
  EXPECT_EQ(word, "abc");
  ASSERT_TRUE(ExtractInt(in, number));
  EXPECT_EQ(number, -7);
  ASSERT_TRUE(ExtractWord(in, word));
  EXPECT_EQ(word, "last");
  // The last word ran into the end of the text, which sets the end state but is still a success.
  // Only the next read, which finds nothing, fails, and the word keeps its old value.
  EXPECT_TRUE(in.eof());
  EXPECT_FALSE(in.fail());
  EXPECT_FALSE(ExtractWord(in, word));
  EXPECT_EQ(word, "last");
}

// The text itself would give a 5 at once, so only the state set beforehand can make the reads
// fail.
TEST(Extraction, StreamAlreadyFailedIsNotRead) {
  std::istringstream in("5 word");
  in.setstate(std::ios::failbit);
  int32_t number = kUntouchedInt;
  std::string word = kUntouchedWord;
  EXPECT_FALSE(ExtractInt(in, number));
  EXPECT_FALSE(ExtractWord(in, word));
  EXPECT_EQ(number, kUntouchedInt);
  EXPECT_EQ(word, kUntouchedWord);
}

// The game's white space is the C locale's, whatever locale the stream was given.
TEST(Extraction, WhiteSpaceIgnoresTheStreamsLocale) {
  struct CommaIsSpace : std::ctype<char> {
    // The table is static because the facet keeps a pointer to it and doesn't copy or delete it.
    // It starts as the classic table, and the comma gets the space bit on top of its other
    // classes.
    static const mask* Table() {
      static mask table[table_size];
      std::copy(classic_table(), classic_table() + table_size, table);
      table[static_cast<unsigned char>(',')] |= space;
      return table;
    }
    CommaIsSpace() : std::ctype<char>(Table()) {}
  };
  std::istringstream in(",5");
  // The locale takes ownership of the new facet and deletes it with its last user.
  in.imbue(std::locale(in.getloc(), new CommaIsSpace));
  int32_t number = kUntouchedInt;
  // By the stream's locale the comma would be skipped and 5 read; by the C locale the comma is no
  // space and no digit, so the read fails.
  EXPECT_FALSE(ExtractInt(in, number));
  EXPECT_EQ(number, kUntouchedInt);
}

}  // namespace
}  // namespace glyphreel
