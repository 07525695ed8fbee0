// The screen's text: the code page's characters, rows of the grid's width, colours as drawn.
#include <gtest/gtest.h>

#include "clip/cell_colours.h"
#include "text/code_page_437.h"
#include "text/screen_text.h"
#include "text_test_support.h"

namespace glyphreel {
namespace {

// AppendCp437AsUtf8 adds to the string it is given, so starting from an empty one leaves the bytes
// of this one character alone.
std::string Utf8(uint8_t code) {
  std::string text;
  AppendCp437AsUtf8(code, text);
  return text;
}

TEST(CodePage437, ReadsAsTheGameDrawsIt) {
  // Codes below 0x20 read as the pictures drawn for them, not as control characters: 0x0A is ◙,
  // not a line feed. Codes 0x00 and 0x20 share the plain space, while 0xFF keeps a character of
  // its own, the no-break space.
  const struct {
    uint8_t code;
    char32_t character;
    const char* utf8;
  } kCases[] = {
      {0x00, U' ', " "},
      {0x01, U'☺', "\xE2\x98\xBA"},
      {0x03, U'♥', "♥"},
      {0x07, U'•', "•"},
      {0x0A, U'◙', "◙"},
      {0x0F, U'☼', "☼"},
      {0x13, U'‼', "‼"},
      {0x14, U'¶', "¶"},
      {0x1F, U'▼', "▼"},
      {0x20, U' ', " "},
      {0x41, U'A', "A"},
      {0x7E, U'~', "~"},
      {0x7F, U'⌂', "⌂"},
      {0x80, U'Ç', "Ç"},
      {0x9E, U'₧', "₧"},
      {0xB0, U'░', "░"},
      {0xC5, U'┼', "┼"},
      {0xDB, U'█', "█"},
      {0xE0, U'α', "α"},
      {0xEA, U'Ω', "Ω"},
      {0xFA, U'·', "·"},
      {0xFE, U'■', "■"},
      {0xFF, U'\u00A0', "\xC2\xA0"},
  };
  for (const auto& c : kCases) {
    // Cast to int, since a uint8_t would be put into the trace as a raw character.
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(Cp437ToUnicode(c.code), c.character);
    EXPECT_EQ(Utf8(c.code), c.utf8);
  }
}

TEST(CodePage437, EveryCodeHasItsOwnCharacterAndReadsBack) {
  // Starts at 1 because code 0 reads as a space and so comes back as 0x20. If two other codes
  // shared a character, the way back could return only one of them and the loop would fail at the
  // other. The counter is an int, as a uint8_t would never reach 256.
  for (int code = 1; code < 256; ++code) {
    const auto back = Utf8ToCp437(Utf8(static_cast<uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << code;
    EXPECT_EQ(*back, std::vector<uint8_t>{static_cast<uint8_t>(code)});
  }
  EXPECT_EQ(*Utf8ToCp437(Utf8(0)), std::vector<uint8_t>{0x20});
  // Seven bytes of UTF-8 give four codes, one for each character: å takes two bytes and ☺ three.
  EXPECT_EQ(*Utf8ToCp437("Må ☺"), (std::vector<uint8_t>{'M', 0x86, ' ', 0x01}));
  // No glyph shows these; nor are the bytes of the last four UTF-8.
  for (const char* text : {"€", "\n", "a\x80", "\xC0\xA0", "\xE2\x98", "\xED\xA0\x80"}) {
    // In order: a character outside the code page, a control character, a stray continuation byte
    // after a good letter, an overlong space, a ☺ cut short and a surrogate. The third shows that
    // a good start does not save a text.
    EXPECT_FALSE(Utf8ToCp437(text).has_value()) << text;
  }
}

TEST(ScreenText, RowsAreTopFirstAndAsWideAsTheGrid) {
  // The length 3 keeps the NUL in the row; without it the string would end after "ab" and be
  // narrower than the other row.
  const moviewriter::Frame frame = texttest::FrameOfRows({std::string("ab\0", 3), "\x01\xFF\x7F"});
  const std::vector<std::string> rows = ScreenRows({frame.glyphs.data(), 3, 2});
  // The NUL at the end of the first row still fills its cell, as a space, so the row is not
  // trimmed to "ab".
  EXPECT_EQ(rows, (std::vector<std::string>{"ab ", "☺\u00A0⌂"}));
}

TEST(ScreenText, ColoursAreThePalettesAsTheCellIsDrawn) {
  std::vector<uint32_t> palette(16);
  // Entry 0 is 0x010203, entry 1 is 0x020406 and so on, so neither a wrong index nor swapped
  // channels could pass unnoticed.
  for (uint32_t i = 0; i < 16; ++i) palette[i] = 0x010203 * (i + 1);
  palette[2] |= 0xFF000000;  // bits the drawing never reads
  // Bits 0 to 2 pick the foreground, bits 3 to 5 the background, and bit 6 adds 8 to the
  // foreground. 0x42 | (5 << 3) is 0x6A: foreground 2 + 8 = 10, background 5.
  const struct {
    uint8_t attribute;
    uint32_t foreground, background;
  } kCases[] = {
      {0x00, palette[0], palette[0]},
      {0x07 | (1 << 3), palette[7], palette[1]},
      {0x42 | (5 << 3), palette[10], palette[5]},  // bright: the foreground alone
      {0x82 | (2 << 3), palette[2] & 0xFFFFFF, palette[2] & 0xFFFFFF},  // bit 7 means nothing
  };
  for (const auto& c : kCases) {
    const CellColours colours = ColoursOf(c.attribute, palette);
    EXPECT_EQ(colours.foreground, c.foreground) << int(c.attribute);
    EXPECT_EQ(colours.background, c.background) << int(c.attribute);
  }
}

TEST(ScreenText, TheExampleShowsEveryGlyph) {
  const auto store = texttest::OpenFile(texttest::ExampleMovie());
  ASSERT_NE(store, nullptr);
  const StoredFrame frame = store->Frame(0);
  const std::vector<std::string> rows = ScreenRows({frame.glyphs, store->columns(), store->rows()});
  // Stops the test here on a wrong height, since the table below indexes rows up to 24.
  ASSERT_EQ(rows.size(), 25u);
  const struct {
    size_t row;
    const char* starts;
  } kRows[] = {
      {0, "                      Glyphreel - a Dwarf Fortress movie                        "},
      {4, "    ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼     "},
      {5, "  ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼     "},
      {11, "  p q r s t u v w x y z { | } ~ ⌂     "},
      {14, "  á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »     ║"},
      {18, "  α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩     ║█▓▒░"},
      {19, "  ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ \u00A0     ╚═"},
      {24, " frame 000 of 125     ░░░"},
  };
  for (const auto& r : kRows) {
    // rfind from position 0 finds the text only at the very start of the row, so what follows it
    // is not compared.
    EXPECT_EQ(rows[r.row].rfind(r.starts, 0), 0u) << r.row << ": " << rows[r.row];
  }
  for (const std::string& row : rows) {
    // Counts cells rather than bytes: converted back, each character is one code, whereas a ☺ adds
    // three to the row's own size.
    EXPECT_EQ(Utf8ToCp437(row)->size(), 80u) << row;
  }
}

TEST(ScreenText, GameMoviesSayWhatTheyShow) {
  const struct {
    const char* movie;
    int32_t frame;
    size_t row;
    const char* text;
  } kCases[] = {
      {"toadyone.cmv", 60, 11,
       "                           A TOADY ONE THE GREAT PRODUCTION                     "},
      {"toadyone.cmv", 60, 12,
       "                           ╞═╦══════════════════════════╦═╡\\                    "},
      {"toadyone.cmv", 60, 13,
       "                             0                          0   ☺                   "},
      {"bay12games.cmv", 52, 16,
       "                B E Y O N D ·                                                   "},
  };
  // The first movie stands for the whole game folder: without it the test is skipped, but once it
  // is there, another movie that is missing fails the test.
  if (!texttest::OpenFile(texttest::GameMovie(kCases[0].movie))) {
    GTEST_SKIP() << "no game movies at " << texttest::GameMovie("");
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.movie);
    const auto store = texttest::OpenFile(texttest::GameMovie(c.movie));
    ASSERT_NE(store, nullptr);
    const StoredFrame frame = store->Frame(c.frame);
    // The whole row is compared, so the spaces after the text count too.
    EXPECT_EQ(RowText({frame.glyphs, store->columns(), store->rows()}, static_cast<int>(c.row)),
              c.text);
  }
}

}  // namespace
}  // namespace glyphreel
