// LoadPlugin on the toy plug-in: loading, the 2.5 callback protocol with the host's extra
// release, errors crossing the module boundary by type, and the loader's refusals.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "minihost/plugin_loader.h"
#include "minihost/script_environment.h"
#include "minihost/still_clip.h"

namespace {

using minihost::LoadPlugin;
using minihost::ScriptEnvironment;

// Turns a failed load into its message, so that one environment can go through several refusals in
// a row.
std::string LoadError(ScriptEnvironment& env, const std::string& path) {
  try {
    LoadPlugin(env, path);
  } catch (const AvisynthError& e) {
    return e.msg;
  }
  return "(no error)";
}

class ToyPluginTest : public ::testing::Test {
 protected:
  // Every test loads the plug-in into a fresh environment. LoadPlugin returns the text that the
  // plug-in's entry gave.
  void SetUp() override { EXPECT_STREQ(LoadPlugin(env_, TOY_PLUGIN), "Toy - a test plug-in"); }
  int Int(const char* function) { return env_.Call(function, {}).AsInt(); }

  ScriptEnvironment env_;
};

TEST_F(ToyPluginTest, LoadsOnceAndRegistersItsFunctions) {
  EXPECT_TRUE(env_.FunctionExists("ToyClip"));
  // Loading again must return the same text without running the entry a second time; the
  // ToyEntryRuns count at the end proves it for this call and for the link.
  EXPECT_STREQ(LoadPlugin(env_, TOY_PLUGIN), "Toy - a test plug-in");
  // The same file by another path: a link, which the system opens as the same module.
  const std::filesystem::path dir = std::filesystem::path(GLYPHREEL_TEST_OUTPUT) / "minihost";
  std::filesystem::create_directories(dir);
  const std::filesystem::path link = dir / "toy-link.so";
  // The output directory outlives a run, and create_symlink throws when the name is already taken.
  std::filesystem::remove(link);
  std::filesystem::create_symlink(TOY_PLUGIN, link);
  EXPECT_STREQ(LoadPlugin(env_, link.string()), "Toy - a test plug-in");
  EXPECT_EQ(Int("ToyEntryRuns"), 1);
}

TEST_F(ToyPluginTest, ItsClipMakesFramesAndIsDeletedWithItsLastReference) {
  {
    // The clip and its frame live only in this inner block, so the count after it sees their
    // release. A reference kept anywhere would leave it at 1.
    PClip clip = env_.Call("ToyClip", {}).AsClip();
    EXPECT_EQ(Int("ToyLiveClips"), 1);
    EXPECT_EQ(clip->GetVersion(), 3);
    PVideoFrame f = clip->GetFrame(2, &env_);
    // Frames are bottom-up, so the first row in memory is the bottom one. At four bytes a pixel,
    // pixel 4 starts at offset 16.
    const uint8_t* bottom_right = f->GetReadPtr() + 4 * 4;
    EXPECT_EQ(std::vector<uint8_t>(bottom_right, bottom_right + 4),
              (std::vector<uint8_t>{2, 0, 4, 0x80}));
    EXPECT_EQ(f->GetPitch(), 64);
  }
  EXPECT_EQ(Int("ToyLiveClips"), 0);
}

// After calling a plug-in's function the host releases each clip argument once more, and a
// balanced plug-in takes a reference to offset that. Two holders start the count at 2: the
// balanced call leaves 2, the unbalanced one leaves 1. Without the AddRef, two PClip destructors
// would then share one reference.
TEST_F(ToyPluginTest, ClipArgumentsLoseOneReferenceUnlessThePluginBalances) {
  PClip clip = minihost::MakeStillClip(&env_, VideoInfo::CS_BGR32, 1, 1, {1, 2, 3, 4});
  PClip second_holder = clip;  // so the unbalanced call cannot delete it under us
  ASSERT_EQ(clip->RefCount(), 2);
  const int seen_balanced = env_.Call("ToyCountBalanced", {clip}).AsInt();
  EXPECT_EQ(clip->RefCount(), 2);
  const int seen_unbalanced = env_.Call("ToyCountUnbalanced", {clip}).AsInt();
  EXPECT_EQ(clip->RefCount(), 1);
  EXPECT_EQ(seen_balanced - seen_unbalanced, 1);  // the one reference the plug-in took
  clip->AddRef();  // give back what the host took, so the teardown balances
  // Our own filters are called plainly.
  env_.Call("ConvertToRGB32", {clip});
  // The temporaries for the argument and the result are gone by now, so a count of 2 means the
  // host's own filter got no extra release.
  EXPECT_EQ(clip->RefCount(), 2);
}

TEST_F(ToyPluginTest, ChoosesAmongItsTwoRegistrationsByType) {
  PClip clip = minihost::MakeStillClip(&env_, VideoInfo::CS_BGR32, 1, 1, {1, 2, 3, 4});
  EXPECT_STREQ(env_.Call("Toy", {"font.png"}).AsString(), "string");
  EXPECT_STREQ(env_.Call("Toy", {clip}).AsString(), "clip");
  // Only the local handle is left, so neither the refused string registration nor the clip call
  // changed the count.
  EXPECT_EQ(clip->RefCount(), 1);
}

TEST_F(ToyPluginTest, ItsThrowErrorArrivesAsAvisynthError) {
  try {
    env_.Call("ToyFail", {"boom"});
    // FAIL records a failure and returns from the test without throwing, so the handler below does
    // not see it.
    FAIL() << "no error";
  } catch (const AvisynthError& e) {
    EXPECT_STREQ(e.msg, "Toy: boom (100%)");
  }
}

TEST_F(ToyPluginTest, ItCatchesTheHostsErrorsByType) {
  EXPECT_STREQ(env_.Call("ToyFindMissing", {}).AsString(), "NotFound caught");
  const std::string missing =
      (std::filesystem::path(GLYPHREEL_TEST_OUTPUT) / "minihost" / "no-font.bmp").string();
  try {
    env_.Call("ToyTileset", {missing});
    FAIL() << "no error";
  } catch (const AvisynthError& e) {
    // The prefix is the plug-in's own: it caught the host's error as AvisynthError, kept its text
    // and raised a new one, which crossed back to the host.
    EXPECT_EQ(std::string(e.msg),
              "Toy internal error:\nImageReader: error 'Could not open file' reading file \"" +
                  missing + "\" (decoded with stb_image)");
  }
}

TEST_F(ToyPluginTest, ItsTilesetRoadKeysMagentaOutOfAnOpaqueBmp) {
  std::filesystem::path dir = std::filesystem::path(GLYPHREEL_TEST_OUTPUT) / "minihost";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "toy-font.bmp").string();
  const uint8_t pixels[] = {255, 0, 255, 10, 20, 30};  // R,G,B: magenta, then a colour
  ASSERT_NE(stbi_write_bmp(path.c_str(), 2, 1, 3, pixels), 0);
  PClip tileset = env_.Call("ToyTileset", {path}).AsClip();
  PVideoFrame f = tileset->GetFrame(0, &env_);
  // The output is B, G, R, A. Magenta keeps its colour but gets alpha 0, while 10, 20, 30 comes
  // back as 30, 20, 10 with alpha 255. With a single row, the vertical order plays no part.
  EXPECT_EQ(std::vector<uint8_t>(f->GetReadPtr(), f->GetReadPtr() + 8),
            (std::vector<uint8_t>{255, 0, 255, 0, 30, 20, 10, 255}));
}

// All four refusals share one environment, so functions left behind by any of them would show in
// the FunctionExists checks.
TEST(LoadPlugin, RefusesWhatIsNotAWorking25Plugin) {
  ScriptEnvironment env;
  // Only the start is compared, because the rest is the system loader's own wording.
  EXPECT_EQ(LoadError(env, "/no/such/plugin.so")
                .rfind("LoadPlugin: unable to load "
                       "\"/no/such/plugin.so\": ",
                       0),
            0u);
  EXPECT_EQ(LoadError(env, TOY_PLUGIN_THROWING),
            std::string("'") + TOY_PLUGIN_THROWING + "' cannot be used as a plugin for AviSynth.");
  EXPECT_FALSE(env.FunctionExists("ToyClip"));  // a failed load leaves no functions
  EXPECT_NE(LoadError(env, TOY_PLUGIN_V26)
                .find("is an AviSynth 2.6 plugin (it exports "
                      "AvisynthPluginInit3), not an AviSynth 2.5"),
            std::string::npos);
  EXPECT_NE(LoadError(env, TOY_PLUGIN_NOENTRY).find("not an AviSynth 2.5 plugin"),
            std::string::npos);
  EXPECT_FALSE(env.FunctionExists("ToyClip"));
}

}  // namespace
