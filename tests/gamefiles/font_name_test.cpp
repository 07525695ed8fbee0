/*
 * Checks how FontFileName picks a file name out of the init text, given the folder the fonts lie
 * in. The value of the first FULLFONT tag is trimmed and taken whole if a file of that name is in
 * the folder; otherwise its first word is the answer, whether or not that is a file. Both tests
 * build the folder afresh, since the result depends on what it holds.
 */
#include "gamefiles/font_name.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"

namespace glyphreel {
namespace {

struct FontCase {
  const char* what;
  std::string init_text;
  std::string expected;
};

// The art folder holds "MLC 16x16 - Font.png", "plain.png" and "f.bmp".
const FontCase kFontCases[] = {
    {"a plain name", "[FULLFONT:plain.png]", "plain.png"},
    {"a whole name with spaces", "[FULLFONT:MLC 16x16 - Font.png]", "MLC 16x16 - Font.png"},
    {"blanks around the whole name", "[FULLFONT:  MLC 16x16 - Font.png \t]",
     "MLC 16x16 - Font.png"},
    {"no bracket: the rest of the line", "[FULLFONT:MLC 16x16 - Font.png\r\n[WINDOWED:YES]",
     "MLC 16x16 - Font.png"},
    {"no bracket, last line", "[SOUND:YES]\n[FULLFONT:MLC 16x16 - Font.png",
     "MLC 16x16 - Font.png"},
    {"a whole name that is no file: the first word", "[FULLFONT:  f.bmp extra]", "f.bmp"},
    {"the first word even where it is no file either", "[FULLFONT:absent font.png]", "absent"},
    {"a value across lines is no name", "[FULLFONT:MLC\n16x16 - Font.png]", "MLC"},
    {"empty", "[FULLFONT:]", ""},
    {"only blanks", "[FULLFONT:   ]", ""},
    {"no FULLFONT at all", "[FONT:plain.png]", ""},
    {"the first FULLFONT wins", "[FULLFONT:plain.png][FULLFONT:MLC 16x16 - Font.png]", "plain.png"},
};

TEST(FontFileName, TakesTheWholeValueWhereItNamesAFileElseTheFirstWord) {
  TempFolder art;
  // The files hold just an "x", so a name has to count by the file being there, not by its being a
  // readable image.
  for (const char* name : {"MLC 16x16 - Font.png", "plain.png", "f.bmp"}) art.Write(name, "x");
  const std::string art_folder = art.path().string() + "/";
  for (const FontCase& c : kFontCases) {
    // All rows share one test, so the trace tells which row failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FontFileName(c.init_text, art_folder), c.expected);
  }
}

// Being present in the folder is not enough: "my font" exists but is a directory, so the first
// word "my" is taken.
TEST(FontFileName, AFolderOfThatNameIsNoFont) {
  TempFolder art;
  std::filesystem::create_directory(art.path() / "my font");
  EXPECT_EQ(FontFileName("[FULLFONT:my font]", art.path().string() + "/"), "my");
}

}  // namespace
}  // namespace glyphreel
