// Every way a Glyphreel(...) call is refused, each with its exact message, and which refusal wins
// when a call has several faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "movie/decoder.h"
#include "plugin_session.h"
#include "refusal.h"

namespace glyphreel::plugintest {
namespace {

const std::string kOnlyCmv = "Glyphreel: Only CMV and CCMV files supported!";
const std::string kMustBeRgb = "Glyphreel: 'tileset' clips must be RGB!";
const std::string kInvalidDfdir = "Glyphreel: Invalid 'DFdir'!";
const std::string kInternal = "Glyphreel internal error:\n";

struct RefusalCase {
  const char* what;
  std::vector<std::string> call;  // tokens, see TreeSession::ArgumentFrom
  std::string expected;           // {ImageSource:PATH} and {Decode:FILE} stand for those errors
  bool needs_no_default_folder = false;
};

const RefusalCase kCases[] = {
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

std::string DecoderRefusal(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  try {
    DecodeMovie(bytes.data(), bytes.size());
    return "(decoded)";
  } catch (const Refusal& refusal) {
    return refusal.what();
  }
}

class Refusals : public TreeSession {
 protected:
  // Fills in the errors that come from elsewhere: the host's image reader, the decoder.
  std::string Expand(std::string text) {
    for (const auto& [mark, error] :
         {std::pair<std::string, std::string (Refusals::*)(const std::string&)>{
              "{ImageSource:", &Refusals::ImageSourceError},
          {"{Decode:", &Refusals::Decoded}}) {
      const size_t start = text.find(mark);
      if (start == std::string::npos) continue;
      const size_t end = text.find('}', start);
      const std::string argument = text.substr(start + mark.size(), end - start - mark.size());
      text.replace(start, end + 1 - start, (this->*error)(argument));
    }
    return text;
  }
  std::string Decoded(const std::string& file) { return DecoderRefusal(file); }
};

TEST_F(Refusals, EachCallEndsWithItsMessage) {
  for (const RefusalCase& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.needs_no_default_folder &&
        std::filesystem::exists(std::string(kDefaultGameFolder) + "/data/init/init.txt")) {
      continue;
    }
    EXPECT_EQ(ErrorOf(ArgumentsFrom(c.call)), Expand(c.expected));
  }
}

TEST_F(Refusals, HostErrorsBehindThePrefixAreTheReadersOwn) {
  // The table's expectations are only as good as the host's texts they are built from.
  EXPECT_EQ(ImageSourceError("badfont/data/art/absent.png").rfind("ImageReader: ", 0), 0u);
  EXPECT_NE(ImageSourceError("absent 100%.png").find("100%.png"), std::string::npos);
  EXPECT_EQ(DecoderRefusal("empty.cmv").rfind("Glyphreel: ", 0), 0u);
}

TEST_F(Refusals, ANamedClipTilesetIsRefusedByTheHostItself) {
  // The string registration comes last and is chosen by the name alone.
  EXPECT_EQ(ErrorOf({"m.cmv", {"tileset", AVSValue(ClipNamed("@rgb32"))}}),
            "Script error: the named argument \"tileset\" to Glyphreel had the wrong type "
            "(passed 'c')");
}

}  // namespace
}  // namespace glyphreel::plugintest
