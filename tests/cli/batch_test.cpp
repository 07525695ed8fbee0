// Many movies in one render: a folder's movies into an output pattern with {name}, a failing
// movie reported while the rest are written, --skip-existing, and a stopped batch that leaves
// nothing half-written.
#include <csignal>
#include <thread>

#include "command_fixture.h"

namespace glyphreel::cli {
namespace {

class Batch : public Command {
 protected:
  void SetUp() override {
    Command::SetUp();
    std::filesystem::create_directories(folder_.Path("in"));
  }

  // A good movie of `frames` frames of `columns` x `rows` cells, in the input folder.
  std::string Good(const std::string& name, int frames = kFrames, int columns = kColumns,
                   int rows = kRows) {
    const std::string path = folder_.Path("in/" + name);
    mw::CmvOptions options;
    options.delay = 1;
    mw::WriteFile(path, mw::WriteCmv(columns, rows, TestFrames(columns, rows, frames), options));
    return path;
  }

  std::vector<std::string> Look() { return {"--tileset", tileset_, "--colors", colors_}; }

  CommandResult RenderBatch(std::vector<std::string> words) {
    std::vector<std::string> args = {"render"};
    args.insert(args.end(), words.begin(), words.end());
    for (const std::string& word : Look()) args.push_back(word);
    return RunGlyphreel(args);
  }

  std::string Pattern() { return Out("{name}.mp4"); }
};

// The good movie is written, the refused and the unreadable one are each reported with their
// reason, and the exit status says that not every movie was written.
TEST_F(Batch, AFolderWithBadMoviesWritesTheGoodOnesAndReportsTheRest) {
  Good("good.cmv");
  mw::WriteFile(folder_.Path("in/refused.cmv"), Bytes(100, 0x5A));
  std::filesystem::create_symlink(folder_.Path("nowhere.ccmv"), folder_.Path("in/gone.ccmv"));
  mw::WriteFile(folder_.Path("in/notes.txt"), Bytes(10, 'x'));  // not a movie: left out

  const CommandResult result = RenderBatch({folder_.Path("in"), "-o", Pattern()});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_TRUE(Exists(Out("good.mp4")));
  EXPECT_GT(std::filesystem::file_size(Out("good.mp4")), 0u);
  EXPECT_EQ(FilesIn(folder_.Path("out")), 1u);
  EXPECT_NE(result.err.find("rendered 3 movies: 1 written, 0 skipped, 2 failed"), std::string::npos)
      << result.err;
  for (const char* movie : {"refused.cmv", "gone.ccmv"}) {
    EXPECT_NE(
        result.err.find("failed '" + folder_.Path(std::string("in/") + movie) + "': Glyphreel"),
        std::string::npos)
        << movie << "\n"
        << result.err;
  }
  EXPECT_NE(result.err.find("wrote '" + Out("good.mp4") + "'"), std::string::npos) << result.err;
}

// An interrupted batch goes on where it stopped: the videos already there are kept as they are.
TEST_F(Batch, SkipExistingRendersOnlyWhatIsMissing) {
  const std::string first = Good("first.cmv");
  Good("second.ccmv");
  mw::WriteFile(Out("first.mp4"), Bytes(7, 'k'));
  const CommandResult refused = RenderBatch({folder_.Path("in"), "-o", Pattern()});
  EXPECT_EQ(refused.exit_code, 1) << refused.err;  // an existing video is not replaced unasked
  EXPECT_FALSE(Exists(Out("second.mp4")));

  const CommandResult result =
      RenderBatch({folder_.Path("in"), "--skip-existing", "-o", Pattern()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(ReadFile(Out("first.mp4")), "kkkkkkk");
  EXPECT_TRUE(Exists(Out("second.mp4")));
  EXPECT_NE(result.err.find("rendered 2 movies: 1 written, 1 skipped, 0 failed"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("skipped '" + folder_.Path("in/first.cmv") + "': '" + Out("first.mp4") +
                            "' exists"),
            std::string::npos)
      << result.err;
  // One movie into a plain name is skipped alike.
  const CommandResult one = RenderBatch({first, "--skip-existing", "-o", Out("first.mp4")});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(ReadFile(Out("first.mp4")), "kkkkkkk");
  EXPECT_NE(one.err.find("1 skipped"), std::string::npos) << one.err;
}

// What would make a batch fail as a whole is refused before any movie is drawn.
TEST_F(Batch, RefusesBeforeDrawing) {
  const std::string a = Good("fort.cmv");
  std::filesystem::create_directories(folder_.Path("other"));
  const std::string b = folder_.Path("other/fort.ccmv");
  std::filesystem::copy_file(a, b);
  const struct {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{a, b, "-o", Out("all.mp4")}, "output pattern holding {name}"},
      {{a, b, "-o", Pattern()}, "would both be written to"},
      {{folder_.Path("in"), "-o", Out("{name}-%05d.png")}, "a batch writes one video per movie"},
      {{folder_.Path("in"), "--framemd5"}, "take one movie, not a batch"},
      {{folder_.Path("in"), "-y", "--skip-existing", "-o", Pattern()}, "give one"},
      {{folder_.Path("out"), "-o", Pattern()}, "holds no .cmv or .ccmv movie"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const CommandResult result = RenderBatch(c.words);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(FilesIn(folder_.Path("out")), 0u);
  }
}

// Stopped in its first movie, a batch writes no other movie and leaves no partial file.
TEST_F(Batch, InterruptedLeavesNoPartialFile) {
  Good("a-long.cmv", 3000, 40, 30);
  Good("b-short.cmv");
  std::vector<std::string> args = {"render", folder_.Path("in"), "--threads", "4", "-o", Pattern()};
  for (const std::string& word : Look()) args.push_back(word);
  RunningCommand running(args, folder_.Path("log.txt"));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Exists(Out("a-long.mp4.partial")) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  running.Signal(SIGINT);
  const CommandResult result = running.Wait();
  EXPECT_EQ(result.exit_code, 128 + SIGINT) << result.err;
  EXPECT_NE(
      result.err.find("interrupted: 2 movies: 0 written, 0 skipped, 0 failed, 2 not rendered"),
      std::string::npos)
      << result.err;
  EXPECT_EQ(FilesIn(folder_.Path("out")), 0u);
}

}  // namespace
}  // namespace glyphreel::cli
