#pragma once
// The folder tree the end-to-end tests run in: small game folders, each missing or breaking one
// thing, movies under every accepted and refused name, tilesets and palettes. Tests make it their
// working folder, so paths (and the messages quoting them) stay short and relative.
#include <string>

#include "test_files.h"

namespace glyphreel::plugintest {

// The movie every well-named file holds: 2 columns, 1 row, 2 frames.
constexpr int kMovieColumns = 2;
constexpr int kMovieRows = 1;
// Frame 0: cell 0 draws glyph 1, white (bright 7) over palette entry 4; cell 1 glyph 2, entry 2
// over entry 1.
constexpr uint8_t kCell0Glyph = 1, kCell0Attribute = 0x67;
constexpr uint8_t kCell1Glyph = 2, kCell1Attribute = 0x0A;
// The glyph size of the fixture font and sheets (a 32 x 48 picture).
constexpr int kGlyphWidth = 2;
constexpr int kGlyphHeight = 3;

// The fixture sheet with transparency of its own: one half-transparent pixel in glyph 255,
// which the movie never draws.
Picture SheetWithAlpha();

void WriteFixtureTree(const std::string& root);

// The plug-in's default game folder. Where it is a relative path (everywhere but Windows), a test
// may make it inside the fixture tree; elsewhere it is the system's own and never touched.
inline constexpr char kDefaultGameFolder[] = "C:/Dwarf Fortress/";
bool DefaultGameFolderIsInTheTree();

// Makes `folder` the process's working folder for its lifetime.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::string previous_;
};

}  // namespace glyphreel::plugintest
