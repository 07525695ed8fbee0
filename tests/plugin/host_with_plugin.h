#pragma once
// One script environment of our host with the built plug-in loaded into it, and the clips the
// tests hand it as tilesets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_tree.h"
#include "host/avisynth.h"
#include "minihost/script_environment.h"
#include "test_files.h"

namespace glyphreel::plugintest {

using Arguments = std::vector<minihost::ScriptEnvironment::Argument>;

class PluginSession : public ::testing::Test {
 protected:
  void SetUp() override;

  // Glyphreel(...) as a script line calls it.
  AVSValue Glyphreel(const Arguments& args) { return env_.Call("Glyphreel", args); }
  // The host error a call ends with, or "(no error)".
  std::string ErrorOf(const Arguments& args);
  // The message of the host's own ImageSource(path, end=0, pixel_type="RGB32").
  std::string ImageSourceError(const std::string& path);

  PClip Rgb32Clip(const Picture& picture);
  PClip Rgb24Clip(const Picture& picture);
  PClip Yuy2Clip(int width, int height);
  // A clip that has only properties: asking it for a frame fails the test.
  static PClip PropertiesOnlyClip(int pixel_type, int width, int height);

  std::string description_;
  minihost::ScriptEnvironment env_;
};

// A session whose working folder is the fixture tree (written once per test suite).
class TreeSession : public PluginSession {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // A script argument from a short token: "@name" a positional clip (see ClipNamed),
  // "name=value" a named string, anything else a positional string.
  minihost::ScriptEnvironment::Argument ArgumentFrom(const std::string& token);
  Arguments ArgumentsFrom(const std::vector<std::string>& tokens);
  // "@yuy2", "@rgb24", "@rgb32", "@rgb32-alpha" (the fixture sheet), "@rgb32:WxH" (a magenta
  // picture), "@empty" (0 x 0, properties only).
  PClip ClipNamed(const std::string& name);

 private:
  static ScratchFolder* tree_;
  static WorkingFolder* working_folder_;
};

}  // namespace glyphreel::plugintest
