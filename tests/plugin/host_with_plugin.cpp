/*
 * Drives the plug-in through the test host: SetUp loads it into the test's own environment, and
 * calls either give a value or have their host error turned into text to compare. Pictures become
 * still clips in the byte order their pixel type needs. TreeSession adds state shared by a whole
 * suite, a fixture tree that is also the working folder, and turns short text tokens into script
 * arguments.
 */
#include "host_with_plugin.h"

#include <cstdio>

#include "minihost/plugin_loader.h"
#include "minihost/still_clip.h"
#include "support/test_clips.h"

namespace glyphreel::plugintest {

namespace {

class PropertiesOnly final : public testclips::PropertiesClip {
 public:
  using PropertiesClip::PropertiesClip;
  PVideoFrame GLYPHREEL_STDCALL GetFrame(int, IScriptEnvironment*) override {
    // ADD_FAILURE records the failure but does not leave the function, so an empty frame still has
    // to be returned.
    ADD_FAILURE() << "a frame was asked of a clip that has none";
    return PVideoFrame();
  }
};

}  // namespace

// The entry the tests take: the face they are built for, or whichever the host takes first.
#if !defined(GLYPHREEL_PLUGIN_ENTRY)
#define GLYPHREEL_PLUGIN_ENTRY kAny
#endif

void PluginSession::SetUp() {
  ASSERT_NO_THROW(description_ = minihost::LoadPlugin(
                      env_, GLYPHREEL_PLUGIN_PATH, minihost::PluginFace::GLYPHREEL_PLUGIN_ENTRY));
}

std::string PluginSession::ErrorOf(const Arguments& args) {
  try {
    AVSValue result = Glyphreel(args);
    return "(no error)";
  } catch (const AvisynthError& error) {
    return error.msg;
  }
}

// Sets the same three arguments as the plug-in's own ImageSource call, so the text can serve as
// the error expected from it.
std::string PluginSession::ImageSourceError(const std::string& path) {
  try {
    AVSValue result = env_.Call("ImageSource", {path.c_str(), {"end", 0}, {"pixel_type", "RGB32"}});
    return "(no error)";
  } catch (const AvisynthError& error) {
    return error.msg;
  }
}

PClip PluginSession::Rgb32Clip(const Picture& picture) {
  std::vector<uint8_t> bytes;
  // RGB32 is stored blue first, with alpha last.
  for (const Rgba& p : picture.pixels) bytes.insert(bytes.end(), {p.b, p.g, p.r, p.a});
  return minihost::MakeStillClip(&env_, VideoInfo::CS_BGR32, picture.width, picture.height, bytes);
}

PClip PluginSession::Rgb24Clip(const Picture& picture) {
  std::vector<uint8_t> bytes;
  for (const Rgba& p : picture.pixels) bytes.insert(bytes.end(), {p.b, p.g, p.r});
  return minihost::MakeStillClip(&env_, VideoInfo::CS_BGR24, picture.width, picture.height, bytes);
}

PClip PluginSession::Yuy2Clip(int width, int height) {
  std::vector<uint8_t> bytes(size_t(width) * height * 2, 128);
  return minihost::MakeStillClip(&env_, VideoInfo::CS_YUY2, width, height, bytes);
}

PClip PluginSession::PropertiesOnlyClip(int pixel_type, int width, int height) {
  return new PropertiesOnly(testclips::PictureInfo(width, height, pixel_type));
}

ScratchFolder* TreeSession::tree_ = nullptr;
WorkingFolder* TreeSession::working_folder_ = nullptr;

void TreeSession::SetUpTestSuite() {
  tree_ = new ScratchFolder(::testing::UnitTest::GetInstance()->current_test_suite()->name());
  WriteFixtureTree(tree_->path());
  working_folder_ = new WorkingFolder(tree_->path());
}

void TreeSession::TearDownTestSuite() {
  // Leaves the tree before it is deleted; Windows refuses to remove a process's current folder.
  delete working_folder_;
  delete tree_;
  working_folder_ = nullptr;
  tree_ = nullptr;
}

// Splits at the first equals sign, so DFdir=game/ becomes the name DFdir and the value game/, and
// further equals signs stay in the value. An empty token is a positional empty string.
minihost::ScriptEnvironment::Argument TreeSession::ArgumentFrom(const std::string& token) {
  if (token[0] == '@') return AVSValue(ClipNamed(token));
  const size_t equals = token.find('=');
  if (equals == std::string::npos) return env_.SaveString(token.c_str());
  // The substrings are temporaries, so SaveString copies them into storage the environment keeps.
  return {env_.SaveString(token.substr(0, equals).c_str()),
          env_.SaveString(token.substr(equals + 1).c_str())};
}

Arguments TreeSession::ArgumentsFrom(const std::vector<std::string>& tokens) {
  Arguments args;
  for (const std::string& token : tokens) args.push_back(ArgumentFrom(token));
  return args;
}

PClip TreeSession::ClipNamed(const std::string& name) {
  if (name == "@yuy2") return Yuy2Clip(32, 48);
  if (name == "@rgb24") return Rgb24Clip(GlyphSheet(kGlyphWidth, kGlyphHeight));
  if (name == "@rgb32") return Rgb32Clip(GlyphSheet(kGlyphWidth, kGlyphHeight));
  if (name == "@rgb32-alpha") return Rgb32Clip(SheetWithAlpha());
  if (name == "@empty") return PropertiesOnlyClip(VideoInfo::CS_BGR32, 0, 0);
  int width = 0, height = 0;
  // Both numbers have to parse: @rgb32:15x16 gives 15 and 16, while a misspelt name falls through
  // to the failure below.
  if (sscanf(name.c_str(), "@rgb32:%dx%d", &width, &height) == 2) {
    return Rgb32Clip(Picture(width, height, kMagenta));
  }
  ADD_FAILURE() << "no test clip is called " << name;
  return PClip();
}

}  // namespace glyphreel::plugintest
