// The host filters the tileset goes through, seen from the filters' side: stand-ins registered
// over the host's own record each call exactly as the plug-in made it, and fail on request.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host_with_plugin.h"
#include "support/test_clips.h"

namespace glyphreel::plugintest {
namespace {

// kPass has to stay first: a filter with no entry in behaviour_ gets the zero value from
// operator[], which is kPass. kNoClip makes the filter return an integer instead of a clip.
enum class Behaviour { kPass, kFail, kNoClip, kRgb24 };

// The plug-in calls the registered names, Apply finds the test object behind each call, and Record
// logs it and picks the answer. last_result_ links one call to the next, so the log shows whose
// clip a filter was fed.
class FilterCalls : public TreeSession {
 protected:
  void SetUp() override {
    TreeSession::SetUp();
    // The parameter strings of the host's own filters; registered later, these are tried first.
    Register("ImageSource", "[file]s[start]i[end]i[fps]f[use_devil]b[info]b[pixel_type]s");
    // Ten parameters, hence the ten entries in kConvert: the log has one for each declared
    // parameter, unset ones included.
    Register("ConvertToRGB32",
             "c[matrix]s[interlaced]b[ChromaInPlacement]s[chromaresample]s[param1]f[param2]f"
             "[param3]f[bits]i[quality]b");
    Register("ColorKeyMask", "ci[]i[]i[]i");
  }
  void TearDown() override { last_result_ = PClip(); }

  // Clears the log first, so the result covers this call alone. A throwing call fails the test
  // without ending it, and the calls logged up to then are still returned.
  std::vector<std::string> CallsWith(const Arguments& args) {
    calls_.clear();
    AVSValue result;
    EXPECT_NO_THROW(result = Glyphreel(args));
    return calls_;
  }
  std::vector<std::string> CallsOf(const std::vector<std::string>& call) {
    return CallsWith(ArgumentsFrom(call));
  }

  std::map<std::string, Behaviour> behaviour_;

 private:
  // Travels through the host as user data, so one static Apply can serve all three filters.
  struct Stand {
    FilterCalls* test;
    std::string name;
  };

  void Register(const char* name, const char* params) {
    // The host is given the raw pointer, so each Stand has its own allocation: growing the vector
    // moves the unique_ptrs but not the Stands.
    stands_.push_back(std::make_unique<Stand>(Stand{this, name}));
    env_.AddFunction(name, params, &FilterCalls::Apply, stands_.back().get());
  }

  static AVSValue GLYPHREEL_CDECL Apply(AVSValue args, void* user_data, IScriptEnvironment* env) {
    const Stand& stand = *static_cast<Stand*>(user_data);
    return stand.test->Record(stand.name, args, env);
  }

  // Writes a call as name(type:value, ...). Strings and integers show their value, clips their
  // origin, and other types only their letter, so an unset argument is a bare v: keying the
  // script's clip gives ColorKeyMask(c:given, i:16711935, v, v, v).
  AVSValue Record(const std::string& name, const AVSValue& args, IScriptEnvironment* env) {
    std::string call = name + "(";
    for (int i = 0; i < args.ArraySize(); ++i) {
      const AVSValue& a = args[i];
      if (i > 0) call += ", ";
      call += a.Type();
      if (a.IsString()) call += std::string(":") + a.AsString();
      if (a.IsInt()) call += ":" + std::to_string(a.AsInt());
      // Compares identity, not content. last_result_ keeps its clip alive, so a new clip can't
      // turn up at the same address and pass for the previous one.
      if (a.IsClip()) call += a.AsClip().get() == last_result_.get() ? ":previous" : ":given";
    }
    calls_.push_back(call + ")");

    const PClip input = args[0].AsClip();
    const Behaviour behaviour = behaviour_[name];
    if (behaviour == Behaviour::kFail) {
      // The doubled percent sign comes out as one. That literal % would be mangled if the message
      // were used as a format string again on its way back.
      env->ThrowError("injected 100%% failure of %s", name.c_str());
    }
    if (behaviour == Behaviour::kNoClip) return AVSValue(7);
    // Keying and converting what is RGB32 already change nothing that matters here.
    const bool unchanged =
        behaviour == Behaviour::kPass && input &&
        (name == "ColorKeyMask" || input->GetVideoInfo().pixel_type == VideoInfo::CS_BGR32);
    const Picture sheet = GlyphSheet(kGlyphWidth, kGlyphHeight);
    // Handing back the input itself keeps it c:previous for the next filter. ImageSource and real
    // conversions get a new 32 x 48 sheet, in RGB24 if that is the injected fault.
    last_result_ = unchanged                        ? input
                   : behaviour == Behaviour::kRgb24 ? Rgb24Clip(sheet)
                                                    : Rgb32Clip(sheet);
    return AVSValue(last_result_);
  }

  std::vector<std::unique_ptr<Stand>> stands_;
  std::vector<std::string> calls_;
  PClip last_result_;
};

const std::string kConvert = "ConvertToRGB32(c:previous, v, v, v, v, v, v, v, v, v)";
const std::string kConvertGiven = "ConvertToRGB32(c:given, v, v, v, v, v, v, v, v, v)";
const std::string kKeyPrevious = "ColorKeyMask(c:previous, i:16711935, v, v, v)";
const std::string kKeyGiven = "ColorKeyMask(c:given, i:16711935, v, v, v)";
std::string Image(const std::string& path) {
  return "ImageSource(s:" + path + ", v, i:0, v, v, v, s:RGB32)";
}

struct CallsCase {
  const char* what;
  std::vector<std::string> call;
  std::vector<std::string> expected;
};

// Compares whole logs, so a surplus call, a missing one or a changed order fails as well. The clip
// with transparency expects an empty log: neither conversion nor keying.
TEST_F(FilterCalls, EachFilterGetsExactlyItsArguments) {
  const CallsCase cases[] = {
      {"the game's font",
       {"m.cmv", "DFdir=game"},
       {Image("game/data/art/font.png"), kConvert, kKeyPrevious}},
      {"FULLFONT up to its first space",
       {"m.cmv", "DFdir=spacefont"},
       {Image("spacefont/data/art/font.png"), kConvert, kKeyPrevious}},
      {"a FULLFONT name with spaces that names a file",
       {"m.cmv", "DFdir=longfont"},
       {Image("longfont/data/art/MLC 16x16 - Font.png"), kConvert, kKeyPrevious}},
      {"a FULLFONT name without its bracket, to the end of its line",
       {"m.cmv", "DFdir=openfont"},
       {Image("openfont/data/art/My Font.png"), kConvert, kKeyPrevious}},
      {"a trailing slash doubles",
       {"m.cmv", "DFdir=game/"},
       {Image("game//data/art/font.png"), kConvert, kKeyPrevious}},
      {"an empty FULLFONT names the art folder",
       {"m.cmv", "DFdir=emptyfont"},
       {Image("emptyfont/data/art/"), kConvert, kKeyPrevious}},
      {"a tileset path as given",
       {"m.cmv", "DFdir=game", "tileset=sheet.png"},
       {Image("sheet.png"), kConvert, kKeyPrevious}},
      {"an opaque RGB32 clip is only keyed", {"m.cmv", "game", "@rgb32"}, {kKeyGiven}},
      {"an RGB32 clip with transparency is used as it is", {"m.cmv", "game", "@rgb32-alpha"}, {}},
      {"an RGB24 clip is converted first",
       {"m.cmv", "game", "@rgb24"},
       {kConvertGiven, kKeyPrevious}},
  };
  for (const CallsCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CallsOf(c.call), c.expected);
  }
}

TEST_F(FilterCalls, DeeperRgbKindsAreConvertedToo) {
  // A newer host's 16-bit-per-component RGB carries the RGB flag but not four bytes a pixel.
  const int rgb64 = VideoInfo::CS_BGR32 | (1 << 16);
  // Asking this clip for a frame fails the test, so the need to convert has to be decided from its
  // properties alone.
  const PClip deep = PropertiesOnlyClip(rgb64, 32, 48);
  EXPECT_EQ(CallsWith({"m.cmv", "game", AVSValue(deep)}),
            (std::vector<std::string>{kConvertGiven, kKeyPrevious}));
}

TEST_F(FilterCalls, TheDefaultGameFolderIsJoinedAsItStands) {
  if (!DefaultGameFolderIsInTheTree()) GTEST_SKIP() << "the default game folder is the system's";
  // The constant already ends in a slash and the plug-in adds its own, hence the double slash
  // expected below.
  WriteGameFolder(kDefaultGameFolder, "[FULLFONT:font.png]", "font.png", 1, 1);
  EXPECT_EQ(CallsOf(std::vector<std::string>{"m.cmv"}),
            (std::vector<std::string>{Image("C:/Dwarf Fortress//data/art/font.png"), kConvert,
                                      kKeyPrevious}));
  // The suite shares the tree, so a folder left here would be found by later calls that name no
  // game folder. A failed EXPECT_EQ still gets this far.
  std::filesystem::remove_all(kDefaultGameFolder);
}

// A clip whose properties promise more than its frame holds.
using testclips::OverstatedClip;

TEST_F(FilterCalls, AFrameSmallerThanItsClipIsReadOnlyAsFarAsItGoes) {
  // Opaque, so the transparency test reads every pixel there is (and, built with the address
  // sanitizer, would stop at the first byte past the frame).
  const PClip small = Rgb32Clip(Picture(16, 16, kMagenta));
  // The clip claims 32 x 48, enough for 16 x 16 glyphs of 2 x 3, but its frame is 16 x 16: 16 / 2
  // = 8 columns and 16 / 3 = 5 whole rows.
  const PClip tileset = new OverstatedClip(small, 32, 48);
  EXPECT_EQ(ErrorOf({"m.cmv", "game", AVSValue(tileset)}),
            "Glyphreel: the tileset's frame 0 of 16 x 16 pixels holds only 8 x 5 glyphs of 2 x 3 "
            "pixels; it needs 16 x 16");
}

struct FailureCase {
  const char* what;
  const char* filter;
  Behaviour behaviour;
  std::vector<std::string> call;
  std::string expected;
};

// An error raised by a filter comes back behind the internal-error prefix, while a wrong result is
// reported in the plug-in's own words. 0x50000001 is CS_BGR24, the RGB24 pixel type.
TEST_F(FilterCalls, FilterFailuresComeBackMarkedAsInternal) {
  const FailureCase cases[] = {
      {"ImageSource raises",
       "ImageSource",
       Behaviour::kFail,
       {"m.cmv", "DFdir=game"},
       "Glyphreel internal error:\ninjected 100% failure of ImageSource"},
      {"ConvertToRGB32 raises after ImageSource",
       "ConvertToRGB32",
       Behaviour::kFail,
       {"m.cmv", "DFdir=game"},
       "Glyphreel internal error:\ninjected 100% failure of ConvertToRGB32"},
      {"ConvertToRGB32 raises on an RGB24 clip",
       "ConvertToRGB32",
       Behaviour::kFail,
       {"m.cmv", "game", "@rgb24"},
       "Glyphreel internal error:\ninjected 100% failure of ConvertToRGB32"},
      {"ColorKeyMask raises",
       "ColorKeyMask",
       Behaviour::kFail,
       {"m.cmv", "game", "@rgb32"},
       "Glyphreel internal error:\ninjected 100% failure of ColorKeyMask"},
      {"ImageSource gives no clip",
       "ImageSource",
       Behaviour::kNoClip,
       {"m.cmv", "DFdir=game"},
       "Glyphreel: the host's 'ImageSource' gave no clip for the tileset"},
      {"ColorKeyMask gives no clip",
       "ColorKeyMask",
       Behaviour::kNoClip,
       {"m.cmv", "DFdir=game"},
       "Glyphreel: the host's 'ColorKeyMask' gave no clip for the tileset"},
      {"ConvertToRGB32 stays 24-bit",
       "ConvertToRGB32",
       Behaviour::kRgb24,
       {"m.cmv", "DFdir=game"},
       "Glyphreel: 'tileset' could not be brought to RGB32 (pixel type 0x50000001)"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the previous case's fault, so just one filter misbehaves at a time.
    behaviour_.clear();
    behaviour_[c.filter] = c.behaviour;
    EXPECT_EQ(ErrorOf(ArgumentsFrom(c.call)), c.expected);
  }
}

}  // namespace
}  // namespace glyphreel::plugintest
