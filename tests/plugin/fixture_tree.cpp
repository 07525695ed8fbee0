/*
 * Builds the fixture tree on disk and lets a test run inside it. WriteFixtureTree puts one
 * two-frame movie under many names, then adds game folders, tilesets and palettes, making parent
 * folders on the way. WorkingFolder makes a folder the process's current one and goes back when
 * destroyed, so relative paths in every thread change meaning in between.
 */
#include "fixture_tree.h"

#include <filesystem>

#include "movie_writer.h"

namespace glyphreel::plugintest {

namespace fs = std::filesystem;
namespace mw = glyphreel::moviewriter;

namespace {

// Frame 1 has other glyphs and the two attributes swapped, so a wrong frame shows in both shape
// and colour.
std::vector<mw::Frame> MovieFrames() {
  return {{{kCell0Glyph, kCell1Glyph}, {kCell0Attribute, kCell1Attribute}},
          {{3, 4}, {kCell1Attribute, kCell0Attribute}}};
}

}  // namespace

Picture SheetWithAlpha() {
  Picture sheet = GlyphSheet(kGlyphWidth, kGlyphHeight);
  sheet.at(sheet.width - 1, sheet.height - 1).a = 128;
  return sheet;
}

void WriteFixtureTree(const std::string& root) {
  const auto at = [&root](const std::string& relative) {
    const std::string path = root + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    return path;
  };
  const mw::Bytes cmv = mw::WriteCmv(kMovieColumns, kMovieRows, MovieFrames());
  for (const char* name : {"m.cmv", "M.CMV", "m.Cmv", ".cmv", "ccmv", "dotted.d/m.cmv"}) {
    mw::WriteFile(at(name), cmv);
  }
  mw::WriteFile(at("m.CCMV"), mw::WriteCcmv(kMovieColumns, kMovieRows, MovieFrames()));
  mw::WriteFile(at("reel.cmv"), mw::Join({{0x78, 0x9C}, cmv}));  // the Reelcutter's zlib header
  mw::WriteFile(at("empty.cmv"), {});
  // 2 GiB that take no room on the disk.
  mw::WriteFile(at("huge.cmv"), {});
  // The shift is done in uintmax_t because 2^31 doesn't fit a 32-bit int.
  fs::resize_file(at("huge.cmv"), uintmax_t(1) << 31);
  fs::create_directories(at("folder.cmv/x"));

  const std::string font_init = "[SOUND:YES]\n[FULLFONT:font.png]\n[WINDOWED:YES]\n";
  WriteGameFolder(at("game"), font_init, "font.png", kGlyphWidth, kGlyphHeight);
  WriteGameFolder(at("spacefont"), "[FULLFONT:font.png and more]", "font.png", kGlyphWidth,
                  kGlyphHeight);
  // Tileset packs name their fonts with spaces.
  WriteGameFolder(at("longfont"), "[FULLFONT:MLC 16x16 - Font.png]\n", "MLC 16x16 - Font.png",
                  kGlyphWidth, kGlyphHeight);
  // No closing bracket, blanks around the name and a carriage return after it; the file to be
  // found is My Font.png.
  WriteGameFolder(at("openfont"), "[FULLFONT: My Font.png \r\n[WINDOWED:YES]", "My Font.png",
                  kGlyphWidth, kGlyphHeight);
  WriteGameFolder(at("badfont"), "[FULLFONT:absent.png]", "font.png", 1, 1);
  WriteGameFolder(at("emptyfont"), "[FULLFONT:]", "font.png", 1, 1);
  WriteGameFolder(at("nofullfont"), "[SOUND:YES]", "font.png", 1, 1);
  WriteGameFolder(at("nocolors"), font_init, "font.png", kGlyphWidth, kGlyphHeight);
  fs::remove(at("nocolors/data/init/colors.txt"));
  WriteGameFolder(at("bigfont"), "[FULLFONT:big.png]", "big.png", 8, 12);
  fs::create_directories(at("nogame/data/init"));

  WritePng(at("sheet.png"), GlyphSheet(kGlyphWidth, kGlyphHeight), false);
  WritePng(at("sheet-alpha.png"), SheetWithAlpha(), true);
  // One pixel short of 16 columns, so not even glyphs one pixel wide fit.
  WritePng(at("narrow.png"), Picture(15, 16, kMagenta), false);
  WriteText(at("colors.txt"), ColorsText(TestPalette()));
  std::string short_colors = ColorsText(TestPalette());
  short_colors.erase(short_colors.rfind('['));  // 47 tags
  WriteText(at("short-colors.txt"), short_colors);
}

// Without a leading slash, C:/ starts an ordinary relative path on POSIX systems; on Windows it is
// a drive and a root.
bool DefaultGameFolderIsInTheTree() { return fs::path(kDefaultGameFolder).is_relative(); }

WorkingFolder::WorkingFolder(const std::string& folder) : previous_(fs::current_path().string()) {
  fs::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
  std::error_code ignored;
  // The error_code overload is used because an exception leaving a destructor would end the
  // program.
  fs::current_path(previous_, ignored);
}

}  // namespace glyphreel::plugintest
