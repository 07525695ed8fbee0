#pragma once
// The calls every face of the plug-in is tested with, one table each: refused calls with their
// messages, and accepted calls with what they make. Calls are written as tokens (see
// TreeSession::ArgumentFrom), which each face's tests turn into that host's arguments, so every
// face runs the same table against the same fixture tree.
#include <string>
#include <vector>

namespace glyphreel::plugintest {

struct RefusalCase {
  const char* what;
  std::vector<std::string> call;  // tokens, see TreeSession::ArgumentFrom
  std::string expected;           // {ImageSource:PATH} and {Decode:FILE} stand for those errors
  bool needs_no_default_folder = false;
};
const std::vector<RefusalCase>& RefusalCases();

// The clip is the movie grid times this glyph size.
struct SizeCase {
  const char* what;
  std::vector<std::string> call;
  int glyph_width, glyph_height;
};
const std::vector<SizeCase>& SizeCases();

// What frame 0 shows in each cell: the glyph's top-left pixel is white ink, the rest magenta,
// which is the background colour where the tileset was keyed.
struct SourceCase {
  const char* what;
  std::vector<std::string> call;
  bool keyed;
};
const std::vector<SourceCase>& SourceCases();

// The decoder's own refusal of the file, or "(decoded)".
std::string DecoderRefusal(const std::string& file);

}  // namespace glyphreel::plugintest
