// Running out of memory anywhere in the clip's construction ends in the host's error with a
// "Glyphreel: " message and leaves nothing behind: every allocation of a construction is made to
// fail in turn. This executable replaces the global operator new; under the address sanitizer a
// leak on any of those paths shows at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "clip_fixtures.h"
#include "core_fixtures.h"
#include "plugin/glyphreel_clip.h"
#include "support/failing_allocator.h"
#include "support/movie_writer.h"
#include "support/standin/script_environment.h"

namespace glyphreel::cliptest {
namespace {

namespace mw = glyphreel::moviewriter;

// A sheet of few kinds of pixel, which the renderer draws by the indexed way.
Picture FewKindsSheet() {
  return MakeSheet(32, 32, 0, [](int x, int y) {
    return Pixel{255, 255, 255, static_cast<uint8_t>((x + y) % 2 == 0 ? 255 : 0)};
  });
}

TEST(ClipOutOfMemoryTest, EveryFailedAllocationRaisesAndReleasesEverything) {
  standin::ScriptEnvironment env;
  ScratchFolder folder;
  const std::string palette = WritePaletteFile(folder.path(), std::vector<uint32_t>(16, 0x808080));
  // One sheet for each way of drawing that prepares tables: few kinds of pixel (indexed) and
  // many (term tiles).
  const Picture few_kinds = FewKindsSheet();
  const Picture many_kinds = MakeSheet(32, 32, 0, [](int x, int y) {
    return Pixel{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 200};
  });
  const mw::Bytes movie = mw::WriteCmv(4, 3, {mw::UniformFrame(4, 3, 65, 0x1F)});
  for (const Picture* sheet : {&few_kinds, &many_kinds}) {
    const PClip tileset = TilesetClip(env, *sheet);
    bool built = false;
    int out_of_memory = 0;
    for (long fail_at = 1; !built && fail_at < 10000; ++fail_at) {
      SCOPED_TRACE("allocation " + std::to_string(fail_at) + " fails");
      // The arguments are made before arming, so that only the clip's own allocations count.
      std::vector<uint8_t> movie_bytes = movie;
      std::string palette_path = palette;
      try {
        failing_allocator::AllocationLimit limit(fail_at);
        const PClip clip(
            new Glyphreel(std::move(movie_bytes), tileset, std::move(palette_path), 2, 2, &env));
        failing_allocator::AllocationLimit::Disarm();
        built = true;
      } catch (const AvisynthError& error) {
        failing_allocator::AllocationLimit::Disarm();
        EXPECT_EQ(std::string(error.msg).substr(0, 11), "Glyphreel: ") << error.msg;
        out_of_memory += std::string(error.msg).find("out of memory") != std::string::npos;
      } catch (const std::bad_alloc&) {
        failing_allocator::AllocationLimit::Disarm();  // the new-expression's own allocation
        EXPECT_EQ(fail_at, 1);
      }
      EXPECT_EQ(tileset->RefCount(), 1) << "the tileset reference was not released";
      EXPECT_EQ(env.frames_held(), 1) << "a frame is still held besides the tileset clip's own";
    }
    EXPECT_TRUE(built) << "construction never got through";
    EXPECT_GT(out_of_memory, 0) << "no failure was reported as running out of memory";
  }
}

// A frame is unpacked from its chunk when it is asked for: when memory runs out for that, the
// request ends in the host's error with our message, and the same request succeeds once memory
// is there again.
TEST(ClipOutOfMemoryTest, AFrameWhoseChunkCannotBeUnpackedIsTheHostsError) {
  standin::ScriptEnvironment env;
  ScratchFolder folder;
  const std::string palette = WritePaletteFile(folder.path(), std::vector<uint32_t>(16, 0x808080));
  const Picture sheet = FewKindsSheet();
  const PClip tileset = TilesetClip(env, sheet);
  // Two chunks of 200 frames of 4 x 3 cells, 4800 bytes each; a picture is 8 x 6 pixels.
  mw::CmvOptions options;
  options.frames_per_chunk = {200, 200};
  const PClip clip(new Glyphreel(
      mw::WriteCmv(4, 3, std::vector<mw::Frame>(400, mw::UniformFrame(4, 3, 65, 0x1F)), options),
      tileset, palette, 2, 2, &env));
  clip->GetFrame(0, &env);  // the first chunk, in the buffer made ready when the clip was made
  {
    failing_allocator::AllocationLimit limit(-1, 4000);
    try {
      clip->GetFrame(300, &env);
      ADD_FAILURE() << "the second chunk was unpacked with no memory for it";
    } catch (const AvisynthError& error) {
      EXPECT_EQ(std::string(error.msg), "Glyphreel: out of memory while drawing frame 300");
    }
  }
  EXPECT_TRUE(clip->GetFrame(300, &env));
}

}  // namespace
}  // namespace glyphreel::cliptest
