/*
 * Holds the tables of calls that the plug-in tests run: calls that must be refused with their
 * messages, calls that must make a clip with its glyph size, and calls that tell whether magenta
 * is keyed out. A call is a list of strings, where NAME=value is a named argument and a leading @
 * stands for a clip. File names are relative, so the tables and DecoderRefusal need the fixture
 * tree as the working directory. An expected text in braces names the source of a message instead
 * of spelling it out, and DecoderRefusal obtains the decoder's own message for a file.
 */
#include "call_cases.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture_tree.h"
#include "movie/decoder.h"
#include "refusal.h"

namespace glyphreel::plugintest {

// Besides the messages, the cases fix the order of the checks: extension, movie file, a clip's
// colour format, init.txt, loading the image, tileset size, palette, movie data. Several calls
// carry a second fault that belongs to a later step. For example, the 15x16 clip comes with a
// missing colors file, yet the size must be reported. Moving a check in the plug-in therefore
// changes which message these calls get.
const std::vector<RefusalCase>& RefusalCases() {
  static const std::string kOnlyCmv = "Glyphreel: Only CMV and CCMV files supported!";
  static const std::string kMustBeRgb = "Glyphreel: 'tileset' clips must be RGB!";
  // Shared by a missing folder and a folder without init.txt, which the plug-in does not tell
  // apart.
  static const std::string kInvalidDfdir = "Glyphreel: Invalid 'DFdir'!";
  // Ends in a line break, so the host's own message starts on the second line.
  static const std::string kInternal = "Glyphreel internal error:\n";

  // Built on the first call, after the strings above that it copies, and kept until the program
  // ends, so callers may hold the reference. With no dot the whole name counts as the extension,
  // and a dot in a folder name counts too: "folder.cmv/x" is judged as "cmv/x". The escapes
  // \xC3\x87 are the two UTF-8 bytes of one capital letter, and the M after them ends the second
  // escape because it is no hex digit.
  static const std::vector<RefusalCase> cases = {
      // The extension: after the last '.', wherever it stands, A-Z lower-cased.
      {"another extension", {"m.txt"}, kOnlyCmv},
      {"a second extension after cmv", {"m.cmv.bak"}, kOnlyCmv},
      {"cmv followed by more", {"m.cmvx"}, kOnlyCmv},
      {"a shorter extension", {"m.cm"}, kOnlyCmv},
      {"a bare dot", {"m."}, kOnlyCmv},
      {"no dot, compared whole", {"m"}, kOnlyCmv},
      {"a dot only in a folder name", {"dotted.d/m"}, kOnlyCmv},
      {"the extension runs through the folder", {"folder.cmv/x"}, kOnlyCmv},
      {"a trailing space", {"m.cmv "}, kOnlyCmv},
      {"a non-ASCII letter is not lower-cased", {"m.\xC3\x87MV"}, kOnlyCmv},
      {"the extension before everything else",
       {"absent.txt", "DFdir=nogame", "colors=absent.txt"},
       kOnlyCmv},

      // The movie file, read before the game folder, tileset and palette are looked at.
      {"a missing movie", {"absent.cmv"}, "Glyphreel: Couldn't open 'absent.cmv'"},
      {"no dot, reading cmv", {"CMV"}, "Glyphreel: Couldn't open 'CMV'"},
      {"the movie before the game folder",
       {"absent.CCMV", "DFdir=nogame"},
       "Glyphreel: Couldn't open 'absent.CCMV'"},
      {"the movie before a clip tileset",
       {"absent.cmv", "nogame", "@yuy2"},
       "Glyphreel: Couldn't open 'absent.cmv'"},
      {"a folder is no movie file", {"folder.cmv"}, "Glyphreel: Couldn't open 'folder.cmv'"},
      {"a % in the path stays", {"100%.cmv"}, "Glyphreel: Couldn't open '100%.cmv'"},
      {"2 GiB or more, not read",
       {"huge.cmv", "DFdir=nogame"},
       "Glyphreel: 'huge.cmv' is 2147483648 bytes; movie files of 2 GiB or more are not "
       "supported"},

      // The tileset clip: RGB or nothing, and no game folder needed to find that out.
      {"a YUV clip", {"m.cmv", "game", "@yuy2"}, kMustBeRgb},
      {"a YUV clip before the game folder and palette",
       {"m.cmv", "nogame", "@yuy2", "colors=absent.txt"},
       kMustBeRgb},

      // The game folder's init.txt, needed whenever the tileset is not a clip.
      {"no init.txt", {"m.cmv", "DFdir=nogame"}, kInvalidDfdir},
      {"no such folder", {"m.cmv", "DFdir=absent"}, kInvalidDfdir},
      {"a tileset path still needs init.txt",
       {"m.cmv", "DFdir=nogame", "tileset=sheet.png"},
       kInvalidDfdir},
      {"before the palette", {"m.cmv", "DFdir=nogame", "colors=colors.txt"}, kInvalidDfdir},
      {"the default folder, absent here", {"m.cmv"}, kInvalidDfdir, true},

      // The host's image filters fail: their message after the internal-error prefix.
      {"FULLFONT names a missing image",
       {"m.cmv", "DFdir=badfont"},
       kInternal + "{ImageSource:badfont/data/art/absent.png}"},
      {"an empty FULLFONT",
       {"m.cmv", "DFdir=emptyfont"},
       kInternal + "{ImageSource:emptyfont/data/art/}"},
      {"no FULLFONT at all",
       {"m.cmv", "DFdir=nofullfont"},
       kInternal + "{ImageSource:nofullfont/data/art/}"},
      {"a missing tileset image, its % kept",
       {"m.cmv", "DFdir=game", "tileset=absent 100%.png"},
       kInternal + "{ImageSource:absent 100%.png}"},
      {"a folder as the tileset image",
       {"m.cmv", "DFdir=game", "tileset=game"},
       kInternal + "{ImageSource:game}"},

      // Too small for a 16 by 16 grid of glyphs at least a pixel each.
      {"a clip 15 pixels wide",
       {"m.cmv", "game", "@rgb32:15x16", "colors=absent.txt"},
       "Glyphreel: 'tileset' is 15x16 pixels; it must be at least 16x16, a 16 by 16 grid of "
       "glyphs"},
      {"a clip 15 pixels high",
       {"m.cmv", "game", "@rgb32:16x15"},
       "Glyphreel: 'tileset' is 16x15 pixels; it must be at least 16x16, a 16 by 16 grid of "
       "glyphs"},
      {"a clip of no pixels, keyed without a pixel read",
       {"m.cmv", "game", "@empty"},
       "Glyphreel: 'tileset' is 0x0 pixels; it must be at least 16x16, a 16 by 16 grid of glyphs"},
      {"an image 15 pixels wide",
       {"m.cmv", "DFdir=game", "tileset=narrow.png"},
       "Glyphreel: 'tileset' is 15x16 pixels; it must be at least 16x16, a 16 by 16 grid of "
       "glyphs"},

      // The palette: `colors` as given, or the game folder joined as it stands.
      {"a missing colors file",
       {"m.cmv", "DFdir=game", "colors=absent.txt"},
       "Glyphreel: Couldn't open color file 'absent.txt'"},
      {"47 tags",
       {"m.cmv", "DFdir=game", "colors=short-colors.txt"},
       "Glyphreel: Invalid color data in 'short-colors.txt'"},
      {"no colors.txt in the game folder",
       {"m.cmv", "DFdir=nocolors"},
       "Glyphreel: Couldn't open color file 'nocolors/data/init/colors.txt'"},
      {"a trailing slash doubles",
       {"m.cmv", "DFdir=nocolors/"},
       "Glyphreel: Couldn't open color file 'nocolors//data/init/colors.txt'"},
      {"the palette before the movie data",
       {"reel.cmv", "DFdir=game", "colors=absent.txt"},
       "Glyphreel: Couldn't open color file 'absent.txt'"},

      // The movie data, judged by the decoder.
      {"a zlib-wrapped movie",
       {"reel.cmv", "DFdir=game"},
       "Glyphreel: CCMVs from the Reelcutter are currently unsupported! See Glyphreel.txt for "
       "details."},
      {"an empty file reaches the decoder as no bytes",
       {"empty.cmv", "DFdir=game"},
       "{Decode:empty.cmv}"},
  };
  return cases;
}

// The rate and audio test takes the first case as its ordinary call, so that one must stay a plain
// accepted movie.
const std::vector<SizeCase>& SizeCases() {
  // The two numbers are the sheet's width and height divided by 16, rounded down: 130 / 16 gives 8
  // with two columns of pixels left over, and 192 / 16 gives 12. At 16x16 each glyph is a single
  // pixel, the least that is accepted.
  static const std::vector<SizeCase> cases = {

      {"lower-case cmv", {"m.cmv", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
      {"upper-case CMV", {"M.CMV", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
      {"mixed-case Cmv", {"m.Cmv", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
      {"a CCMV, told apart by its content", {"m.CCMV", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
      {"a name that is only an extension", {".cmv", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
      {"no dot, a path that reads ccmv", {"ccmv", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
      {"a dot in the folder too", {"dotted.d/m.cmv", "DFdir=game"}, kGlyphWidth, kGlyphHeight},
      {"a game folder with a trailing slash", {"m.cmv", "DFdir=game/"}, kGlyphWidth, kGlyphHeight},
      {"colors as given, not joined to the folder",
       {"m.cmv", "DFdir=nocolors", "colors=colors.txt"},
       kGlyphWidth,
       kGlyphHeight},
      {"FULLFONT up to its first space", {"m.cmv", "DFdir=spacefont"}, kGlyphWidth, kGlyphHeight},
      {"a FULLFONT name with spaces", {"m.cmv", "DFdir=longfont"}, kGlyphWidth, kGlyphHeight},
      {"a tileset path, not joined to the folder",
       {"m.cmv", "DFdir=game", "tileset=sheet.png"},
       kGlyphWidth,
       kGlyphHeight},
      {"a clip needs no init.txt",
       {"m.cmv", "nogame", "@rgb32", "colors.txt"},
       kGlyphWidth,
       kGlyphHeight},
      {"a 128 x 192 font", {"m.cmv", "DFdir=bigfont"}, 8, 12},
      {"130 wide still gives 8", {"m.cmv", "game", "@rgb32:130x192"}, 8, 12},
      {"the smallest tileset", {"m.cmv", "game", "@rgb32:16x16"}, 1, 1},
  };
  return cases;
}

// The last value says whether magenta gives way to the background; where it is false, magenta is
// tinted like any other colour. The pixel test steps through the frame by kGlyphWidth and
// kGlyphHeight, so a sheet with another glyph size does not belong here.
const std::vector<SourceCase>& SourceCases() {
  static const std::vector<SourceCase> cases = {

      {"the game's font, opaque", {"m.cmv", "DFdir=game"}, true},
      {"the game's font, in a CCMV", {"m.CCMV", "DFdir=game"}, true},
      {"an RGB image", {"m.cmv", "DFdir=game", "tileset=sheet.png"}, true},
      {"an RGBA image with transparency",
       {"m.cmv", "DFdir=game", "tileset=sheet-alpha.png"},
       false},
      {"an opaque RGB32 clip", {"m.cmv", "game", "@rgb32"}, true},
      {"an RGB32 clip with transparency", {"m.cmv", "game", "@rgb32-alpha"}, false},
      {"an RGB24 clip, brought to RGB32", {"m.cmv", "game", "@rgb24"}, true},
  };
  return cases;
}

// Runs the decoder directly on the file's bytes, so an expected message can follow the decoder's
// wording without a second copy of it. Only a Refusal is turned into text; another exception, such
// as std::bad_alloc, passes on to the caller.
std::string DecoderRefusal(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration. A file that cannot
  // be opened yields no bytes, so a mistyped name looks the same as an empty file.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  try {
    DecodeMovie(bytes.data(), bytes.size());
    // A text unlike a refusal, so a file that unexpectedly decodes shows up in the comparison.
    return "(decoded)";
  } catch (const Refusal& refusal) {
    return refusal.what();
  }
}

}  // namespace glyphreel::plugintest
