// What the command says around a render: the game folder it looked in, outputs it will not
// write or replace, and the summary it ends with.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_fixture.h"
#include "encoding/builtin_encoder.h"
#include "terminal/summary.h"

namespace glyphreel::cli {
namespace {

namespace fs = std::filesystem;

class Messages : public Command {
 protected:
  // A game folder with the fixture's tileset as its font and, unless told, its colours.
  std::string GameFolder(const std::string& name, bool colours) {
    const std::string root = folder_.Path(name);
    fs::create_directories(root + "/data/init");
    fs::create_directories(root + "/data/art");
    std::ofstream(root + "/data/init/init.txt") << "[FULLFONT:tiles.png]\n";
    fs::copy_file(tileset_, root + "/data/art/tiles.png");
    if (colours) fs::copy_file(colors_, root + "/data/init/colors.txt");
    return root;
  }
};

TEST_F(Messages, TheGameFolderRefusalSaysWhatWasLookedFor) {
  const std::string game = GameFolder("df", true);
  const std::string old = GameFolder("old-df", false);
  const struct {
    const char* what;
    std::string dfdir;
    std::string hint;
  } kCases[] = {
      {"no such folder", folder_.Path("nowhere"),
       "Glyphreel: Invalid 'DFdir'!\nglyphreel: the game folder has no '" +
           folder_.Path("nowhere") + "/data/init/init.txt'"},
      {"the data folder given", game + "/data",
       "looks like the game's data folder: give the folder above it, --dfdir " + game + "\n"},
      {"the data folder with a slash", game + "/data/", "--dfdir " + game + "\n"},
      {"an older release without colors.txt", old,
       "Glyphreel: Couldn't open color file '" + old +
           "/data/init/colors.txt'\nglyphreel: the game folder has no data/init/colors.txt; "
           "older releases of the game keep their colours elsewhere: give a palette with "
           "--colors FILE, such as "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const CommandResult result = RunGlyphreel({"render", movie_, "--dfdir", c.dfdir, "-o", "-"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(c.hint), std::string::npos) << result.err;
  }
  const CommandResult old_release = RunGlyphreel({"render", movie_, "--dfdir", old, "-o", "-"});
  EXPECT_NE(old_release.err.find("examples/glyphreel-colors.txt"), std::string::npos)
      << old_release.err;
  // The palette it names is one that works.
  EXPECT_SUCCESS(RunGlyphreel({"render", movie_, "--dfdir", old, "--colors",
                               std::string(GLYPHREEL_SOURCE_DIR) + "/examples/glyphreel-colors.txt",
                               "--framemd5"}));
}

// Found before the first frame is drawn: the ffmpeg named would be run for the first frame, and
// it does not exist.
TEST_F(Messages, AnOutputThatCannotBeWrittenIsRefusedBeforeDrawing) {
  fs::create_directories(Out("folder.mp4"));
  // A file where a folder would have to be.
  std::ofstream(Out("notes.txt")) << "not a folder";
  const struct {
    const char* what;
    std::string output;
    std::string message;
  } kCases[] = {
      {"a video below a file", Out("notes.txt/x.mp4"),
       "glyphreel: cannot write '" + Out("notes.txt/x.mp4.partial") + "': Not a directory\n"},
      {"a video named like a folder", Out("folder.mp4"),
       "glyphreel: '" + Out("folder.mp4") + "' is a folder: give the name of a file to write\n"},
      {"a folder that cannot be made for a video", Out("notes.txt/missing/x.mp4"),
       "glyphreel: cannot make the folder '" + Out("notes.txt/missing") + "': Not a directory\n"},
      {"a folder that cannot be made for PNG frames", Out("notes.txt/missing/%03d.png"),
       "glyphreel: cannot make the folder '" + Out("notes.txt/missing") + "': Not a directory\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const CommandResult result =
        Render({"-o", c.output, "--ffmpeg", folder_.Path("no-such-ffmpeg")});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.message);
  }
}

// The missing levels of an output's folder are made and named in the summary; a render that
// fails takes away what it made, and only that.
TEST_F(Messages, AMissingOutputFolderIsMadeAndNamed) {
  const struct {
    const char* what;
    std::string output;
    std::string first_file;
    std::string note;
  } kCases[] = {
      {"PNG frames", Out("frames/%03d.png"), Out("frames/000.png"),
       "; made folder '" + Out("frames") + "'\n"},
      {"PNG frames two levels down", Out("new/frames/%03d.png"), Out("new/frames/000.png"),
       "; made folder '" + Out("new/frames") + "'\n"},
      {"a video", Out("videos/a.mkv"), Out("videos/a.mkv"),
       "; made folder '" + Out("videos") + "'\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.output.back() == 'v' && !HasBuiltInEncoder() && !OnPath("ffmpeg")) continue;
    const CommandResult result = Render({"-o", c.output});
    EXPECT_SUCCESS(result);
    EXPECT_TRUE(Exists(c.first_file));
    const size_t at = result.err.rfind("; made");
    ASSERT_NE(at, std::string::npos) << result.err;
    EXPECT_EQ(result.err.substr(at), c.note);
  }

  // An existing folder is not named, and a failed render leaves the folders as they were.
  fs::create_directories(Out("kept"));
  const CommandResult plain = Render({"-o", Out("kept/%03d.png")});
  EXPECT_SUCCESS(plain);
  EXPECT_EQ(plain.err.find("made"), std::string::npos) << plain.err;
  const struct {
    const char* what;
    std::vector<std::string> args;
  } kFailures[] = {
      {"no ffmpeg for the GIF",
       {"render", movie_, "--tileset", tileset_, "--colors", colors_, "-o", Out("kept/a/b/x.gif"),
        "--ffmpeg", Out("no-such-ffmpeg")}},
      {"a movie the plug-in refuses",
       {"render", folder_.Path("no-such.cmv"), "--tileset", tileset_, "--colors", colors_, "-o",
        Out("kept/c/d/x.mp4")}},
  };
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunGlyphreel(c.args).exit_code, 1);
    EXPECT_EQ(FilesIn(Out("kept")), size_t{kFrames});
  }
}

// A movie without frames writes no PNG file, and says so as every render says what it wrote.
TEST_F(Messages, AMovieWithoutFramesSaysItWroteNoFiles) {
  const std::string empty = folder_.Path("empty.cmv");
  mw::WriteFile(empty, mw::WriteCmv(kColumns, kRows, {}, mw::CmvOptions()));
  const CommandResult result = RunGlyphreel(
      {"render", empty, "--tileset", tileset_, "--colors", colors_, "-o", Out("none/%03d.png")});
  EXPECT_SUCCESS(result);
  EXPECT_EQ(result.err, "wrote no PNG files: 0 bytes, 0.00 s, 0 frames\n");
  EXPECT_FALSE(Exists(Out("none")));
}

TEST_F(Messages, AnExistingOutputIsReplacedOnlyWithYes) {
  const std::string first = Out("f000.png");
  std::ofstream(first) << "an earlier picture";
  const CommandResult kept = Render({"-o", Out("f%03d.png")});
  EXPECT_EQ(kept.exit_code, 1);
  EXPECT_EQ(kept.err, "glyphreel: '" + first + "' exists: give -y to replace it\n");
  EXPECT_EQ(ReadFile(first), "an earlier picture");
  EXPECT_EQ(FilesIn(folder_.Path("out")), 1u);

  const CommandResult replaced = Render({"-o", Out("f%03d.png"), "-y", "-q"});
  EXPECT_SUCCESS(replaced);
  EXPECT_EQ(ReadPng(first).width, kWidth);
  EXPECT_EQ(FilesIn(folder_.Path("out")), size_t{kFrames});

  // Asked again, it names how many there are.
  const CommandResult all = Render({"-o", Out("f%03d.png")});
  EXPECT_EQ(all.err, "glyphreel: '" + first + "' and " + std::to_string(kFrames - 1) +
                         " more of the frame files exist: give -y to replace them\n");
}

// At a terminal the user is asked, once; the answer decides. `script` gives the command a
// terminal and types the answer.
TEST_F(Messages, ATerminalUserIsAskedBeforeAnOutputIsReplaced) {
  if (!OnPath("script")) GTEST_SKIP() << "no script(1) to run the command at a terminal";
  const std::string first = Out("f000.png");
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    std::ofstream(first) << "an earlier picture";
    const std::string command = std::string("echo ") + answer + " | script -qec \"'" +
                                GLYPHREEL_COMMAND + "' render '" + movie_ + "' --tileset '" +
                                tileset_ + "' --colors '" + colors_ + "' -q -o '" +
                                Out("f%03d.png") + "'\" /dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string seen;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      seen.append(buffer, got);
    const int status = pclose(pipe);
    EXPECT_NE(seen.find("glyphreel: '" + first + "' exists. Replace? [y/N]"), std::string::npos)
        << seen;
    if (answer[0] == 'y') {
      EXPECT_EQ(status, 0) << seen;
      EXPECT_EQ(ReadPng(first).width, kWidth);
    } else {
      EXPECT_NE(status, 0) << seen;
      EXPECT_NE(seen.find("exists: not replaced"), std::string::npos) << seen;
      EXPECT_EQ(ReadFile(first), "an earlier picture");
    }
  }
}

TEST_F(Messages, AFinishedRenderEndsWithItsSummary) {
  const CommandResult png = Render({"-o", Out("f%03d.png"), "--frames", "2-3"});
  EXPECT_SUCCESS(png);
  const uint64_t bytes = fs::file_size(Out("f002.png")) + fs::file_size(Out("f003.png"));
  // The fixture movie plays at 25 fps.
  EXPECT_EQ(png.err, "wrote 2 PNG files, '" + Out("f002.png") + "' to '" + Out("f003.png") +
                         "': " + SizeText(bytes) + ", 0.08 s, 2 frames\n");
  EXPECT_EQ(Render({"-o", Out("g%03d.png"), "-q"}).err, "");

  if (!OnPath("ffmpeg")) GTEST_SKIP() << "no ffmpeg on PATH for the video";
  const CommandResult video = Render({"-o", Out("s.mp4")});
  EXPECT_SUCCESS(video);
  EXPECT_EQ(video.err, "wrote '" + Out("s.mp4") + "': " + SizeText(fs::file_size(Out("s.mp4"))) +
                           ", 0.48 s, 12 frames\n");
}

}  // namespace
}  // namespace glyphreel::cli
