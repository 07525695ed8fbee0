// The plug-in's VapourSynth face in the stand-in core: how it presents itself, the shared table
// of refused and accepted calls (every accepted call's clip equal, frame by frame, to the one the
// AviSynth face makes of the same call), its own refusals, and that no refusal keeps anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "call_cases.h"
#include "fixture_tree.h"
#include "glyphreel_version.h"
#include "movie_writer.h"
#include "vs_session.h"

namespace glyphreel::vstest {
namespace {

namespace mw = moviewriter;
using plugintest::RefusalCase;

using VsFace = VsSession;

// SetUp has already loaded the module, so the LoadPlugin call at the end is the second one. The
// version appears as one packed number: 1.2 would read 65538, that is 1 * 65536 + 2.
TEST_F(VsFace, TheEntryNamesThePluginAndRegistersSource) {
  // The plug-in's version is the project's, major and minor, as VapourSynth packs them.
  const int version = (GLYPHREEL_VERSION_MAJOR << 16) | GLYPHREEL_VERSION_MINOR;
  // The whole description is compared as one string, so a change to the name, type or order of an
  // argument, or to whether it is optional, fails here.
  EXPECT_EQ(core_.DescribePlugin("glyphreel"),
            "org.glyphreel.source glyphreel 'Glyphreel: Dwarf Fortress CMV and CCMV movies as "
            "clips' v" +
                std::to_string(version) +
                " api 4.0\n"
                "Source(source:data;dfdir:data:opt;tileset:data:opt;tileset_clip:vnode:opt;colors:"
                "data:opt;) -> clip:vnode;");
  // A second load of the same module is refused by its identifier, as the real core does.
  EXPECT_EQ(core_.LoadPlugin(GLYPHREEL_PLUGIN_PATH).rfind("Plugin ", 0), 0u);
}

// The expected texts begin with "Source:" and not "Glyphreel:", which shows that the core ended
// the call and not the plug-in.
TEST_F(VsFace, TheCoreChecksNamesTypesAndRequiredArgumentsFirst) {
  struct Case {
    const char* what;
    vscore::Arguments arguments;
    std::string expected;
  };
  // The array is not const because each case's arguments are moved into its call, so they can be
  // used only once.
  Case cases[] = {
      {"no source", vscore::Arguments().Data("dfdir", "game"),
       "Source: argument source is required"},
      {"an unknown name", vscore::Arguments().Data("source", "m.cmv").Data("DFdir", "game"),
       "Source: no argument(s) named DFdir"},
      {"a number for a path", vscore::Arguments().Data("source", "m.cmv").Int("dfdir", 1),
       "Source: argument dfdir is not of the correct type"},
      {"a path for a clip", vscore::Arguments().Data("source", "m.cmv").Data("tileset_clip", "x"),
       "Source: argument tileset_clip is not of the correct type"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Source(std::move(c.arguments)).error, c.expected);
  }
  // The function is looked up by the plug-in's namespace, but the message names its identifier.
  EXPECT_EQ(core_.Call("glyphreel", "Nope", vscore::Arguments()).error,
            "Function 'Nope' not found in org.glyphreel.source");
}

TEST_F(VsFace, EachRefusedCallEndsWithTheMessageOfEveryFace) {
  for (const RefusalCase& c : plugintest::RefusalCases()) {
    SCOPED_TRACE(c.what);
    // These cases rely on there being no default game folder. Where its init.txt exists, the call
    // may find a game and not be refused, so the case is passed over.
    if (c.needs_no_default_folder &&
        std::filesystem::exists(std::string(plugintest::kDefaultGameFolder) +
                                "/data/init/init.txt")) {
      continue;
    }
    const vscore::Alive before = vscore::AliveNow();
    // VsExpand fills in the parts of the message that are known only at run time. The call's
    // result is gone once VsErrorOf returns, so it does not disturb the count below.
    EXPECT_EQ(VsErrorOf(c.call), VsExpand(c.expected));
    // Every clip, frame and map the refused call took is released again.
    EXPECT_EQ(vscore::AliveNow(), before);
  }
}

TEST_F(VsFace, RefusalsOfItsOwnComeAtTheirPlaceAndReleaseEverything) {
  // The empty list makes a movie with no frames, which two of the cases below share.
  mw::WriteFile("no-frames.cmv", mw::WriteCmv(2, 1, {}));
  struct Case {
    const char* what;
    std::vector<std::string> call;
    std::string expected;
  };
  // Several cases hold more than one fault, and the expected message shows which check comes
  // first. The first also names absent.cmv and nogame, yet the tileset conflict is reported. The
  // frameless movie is refused for its frames only when the colors file is not at fault. The NUL
  // case gives its length, 5 + 1 + 4 = 10, because a plain literal would end at the NUL.
  const Case cases[] = {
      {"both tileset forms, before anything else",
       {"absent.cmv", "nogame", "@rgb24", "tileset=sheet.png"},
       "Glyphreel: give 'tileset' (an image path) or 'tileset_clip' (a clip), not both"},
      {"a path cut short by a NUL byte",
       {std::string("m.cmv\0.txt", 10)},
       "Glyphreel: 'source' holds a NUL byte; give a plain path"},
      {"a movie without frames, after every other check",
       {"no-frames.cmv", "DFdir=game"},
       "Glyphreel: 'no-frames.cmv' holds no frames, and a VapourSynth clip needs at least one"},
      {"a movie without frames and no palette",
       {"no-frames.cmv", "DFdir=game", "colors=absent.txt"},
       "Glyphreel: Couldn't open color file 'absent.txt'"},
      {"a deeper RGB clip",
       {"m.cmv", "game", "@rgb48"},
       "Glyphreel: 'tileset_clip' must be RGB24 (8 bits a sample), not RGB48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const vscore::Alive before = vscore::AliveNow();
    EXPECT_EQ(VsErrorOf(c.call), c.expected);
    EXPECT_EQ(vscore::AliveNow(), before);
  }
}

TEST_F(VsFace, AnAlphaThatIsNoGrayFrameOfTheClipsSizeIsRefused) {
  const auto opaque = [](int, int, int) -> uint8_t { return 255; };
  // StillClip takes the alpha sampler by pointer, so it needs a named Sample object and not just
  // the lambda.
  const vscore::Core::Sample alpha = opaque;
  struct Case {
    const char* what;
    uint32_t alpha_format;
    int alpha_width, alpha_height;
    std::string expected;
  };
  // Each case breaks one condition only: the first has the right format but the wrong size, the
  // second the right size but the wrong format.
  const Case cases[] = {
      {"a smaller alpha", kVSFormatGray8, 16, 16,
       "Glyphreel: the _Alpha of 'tileset_clip' must be a Gray8 frame of 32x48 pixels, but it is "
       "Gray8 of 16x16"},
      {"an RGB alpha", kVSFormatRGB24, 32, 48,
       "Glyphreel: the _Alpha of 'tileset_clip' must be a Gray8 frame of 32x48 pixels, but it is "
       "RGB24 of 32x48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const vscore::Alive before = vscore::AliveNow();
    {
      // The inner block ends the sheet's life before the objects are counted again; otherwise its
      // own node and frames could show up as a difference.
      vscore::Node sheet = core_.StillClip(kVSFormatRGB24, 32, 48, opaque, &alpha, c.alpha_format,
                                           c.alpha_width, c.alpha_height);
      // The token form of Source cannot describe such an alpha, so the arguments are built by
      // hand.
      EXPECT_EQ(Source(vscore::Arguments()
                           .Data("source", "m.cmv")
                           .Data("dfdir", "game")
                           .Clip("tileset_clip", sheet))
                    .error,
                c.expected);
    }
    EXPECT_EQ(vscore::AliveNow(), before);
  }
}

TEST_F(VsFace, EveryAcceptedCallGivesTheAviSynthFacesFramesToSeveralThreads) {
  std::vector<std::vector<std::string>> calls;
  // Only the calls are taken from the two tables; what each should look like comes from the
  // AviSynth face.
  for (const plugintest::SizeCase& c : plugintest::SizeCases()) calls.push_back(c.call);
  for (const plugintest::SourceCase& c : plugintest::SourceCases()) calls.push_back(c.call);
  for (const std::vector<std::string>& call : calls) {
    SCOPED_TRACE(::testing::PrintToString(call));
    const vscore::Alive before = vscore::AliveNow();
    {
      // Both clips live in this inner block, so they are gone before the count after it. An error
      // stops the test here, as there would be no clip to compare.
      vscore::CallResult vs = Source(call);
      ASSERT_EQ(vs.error, "");
      const PClip avs = Glyphreel(ArgumentsFrom(call)).AsClip();
      ExpectSameClip(avs, vs.clip, 4);
      // The parallel mode lets the core ask for several frames at once, which the four threads of
      // ExpectSameClip rely on to reach the filter together.
      EXPECT_EQ(vs.clip.filter_mode(), fmParallel);
    }
    EXPECT_EQ(vscore::AliveNow(), before) << "the source and its frames are freed with the clip";
  }
}

}  // namespace
}  // namespace glyphreel::vstest
