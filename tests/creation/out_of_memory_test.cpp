// Running out of memory anywhere in a creation gives a "Glyphreel: " message and gives back
// every clip and frame taken: every allocation of an accepted creation is made to fail in turn.
// This executable replaces the global operator new.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clip_fixtures.h"
#include "counting_host.h"
#include "plugin/creation/creation.h"
#include "support/failing_allocator.h"
#include "support/movie_writer.h"

namespace glyphreel::creationtest {
namespace {

namespace mw = glyphreel::moviewriter;

TEST(CreationOutOfMemoryTest, EveryFailedAllocationIsAMessageAndGivesBackEverything) {
  cliptest::ScratchFolder folder;
  const std::string movie = (folder.path() / "m.cmv").string();
  {
    const mw::Bytes bytes = mw::WriteCmv(4, 3, {mw::UniformFrame(4, 3, 65, 0x1F)});
    std::ofstream(movie, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::create_directories(folder.path() / "game/data/init");
  std::ofstream(folder.path() / "game/data/init/init.txt") << "[FULLFONT:font.png]";
  cliptest::WritePaletteFile(folder.path() / "game/data/init", std::vector<uint32_t>(16, 0x808080));

  for (const bool clip_given : {true, false}) {
    SCOPED_TRACE(clip_given ? "a clip with its own transparency" : "the game's font, keyed");
    bool built = false;
    for (long fail_at = 1; !built && fail_at < 10000; ++fail_at) {
      SCOPED_TRACE("allocation " + std::to_string(fail_at) + " fails");
      CountingHost host;
      {
        // Made before arming, so that only the creation's own allocations count.
        CreationArguments args;
        args.movie_path = movie;
        args.game_folder = (folder.path() / "game").string();
        if (clip_given) {
          args.tileset.kind = TilesetArgument::Kind::kClip;
          args.tileset.clip = host.MakeClip({32, 32, kPixelTypeRgb32, 128, true});
        }
        std::string message;
        try {
          failing_allocator::AllocationLimit limit(fail_at);
          const auto clip = CreateMovieClip(std::move(args), host);
          failing_allocator::AllocationLimit::Disarm();
          built = true;
        } catch (...) {
          failing_allocator::AllocationLimit::Disarm();
          message = CreationFailureMessage();
        }
        if (!built) {
          EXPECT_EQ(message.substr(0, 11), "Glyphreel: ") << message;
        }
      }
      EXPECT_EQ(host.clips_held(), 0) << "a clip was not given back";
      EXPECT_EQ(host.frames_held(), 0) << "a frame was not given back";
    }
    EXPECT_TRUE(built) << "creation never got through";
  }
}

}  // namespace
}  // namespace glyphreel::creationtest
