// Autoloading: a script calls a plug-in's function without LoadPlugin and the host finds it in the
// folders AviSynth+ on Linux searches.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "minihost/script_environment.h"

namespace {

namespace fs = std::filesystem;
using minihost::ScriptEnvironment;

fs::path Fresh(const std::string& name) {
  const fs::path dir = fs::path(GLYPHREEL_TEST_OUTPUT) / "minihost-autoload" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(Autoload, FoldersAreTheSystemOneThenTheUsersOwn) {
  const char* old = getenv("HOME");
  const std::string kept = old != nullptr ? old : "";
  setenv("HOME", "/home/someone", 1);
  const std::vector<std::string> folders = ScriptEnvironment::DefaultAutoloadFolders();
  if (old != nullptr) setenv("HOME", kept.c_str(), 1);
  EXPECT_EQ(folders,
            (std::vector<std::string>{GLYPHREEL_AVISYNTH_SYSTEM_DIR, "/home/someone/.avisynth",
                                      "/home/someone/.local/lib/avisynth"}));
}

TEST(Autoload, AnUnknownFunctionLoadsEveryModuleOfTheFoldersOnce) {
  // A folder with the plug-in (as a link, as the install makes), modules that fail to load and
  // things that are no module; a missing folder; and a second link to the same plug-in.
  const fs::path system = Fresh("system");
  const fs::path user = Fresh("user");
  fs::create_symlink(TOY_PLUGIN, system / "toy.so");
  fs::create_symlink(TOY_PLUGIN_NOENTRY, system / "a-noentry.so");
  fs::create_symlink(TOY_PLUGIN_THROWING, system / "z-throwing.so");
  fs::create_symlink(system / "gone", system / "dangling.so");
  std::ofstream(system / "notes.txt") << "not a module\n";
  std::ofstream(system / "empty.so");
  fs::create_symlink(TOY_PLUGIN, user / "toy-again.so");

  ScriptEnvironment env;
  env.SetAutoloadFolders({system.string(), (user / "missing").string(), user.string()});
  EXPECT_FALSE(env.FunctionExists("ToyClip"));
  EXPECT_TRUE(env.Call("ToyClip", {}).IsClip());
  EXPECT_EQ(env.Call("ToyEntryRuns", {}).AsInt(), 1);
  EXPECT_THROW(env.Call("NoSuchFunction", {}), IScriptEnvironment::NotFound);
}

TEST(Autoload, NoFoldersNoFunction) {
  ScriptEnvironment env;
  env.SetAutoloadFolders({});
  EXPECT_THROW(env.Call("ToyClip", {}), IScriptEnvironment::NotFound);
}

}  // namespace
