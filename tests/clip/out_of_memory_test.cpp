// Running out of memory anywhere in the clip's construction ends in a refusal with a
// "Glyphreel: " message and leaves nothing behind: every allocation of a construction is made to
// fail in turn. This executable replaces the global operator new; under the address sanitizer a
// leak on any of those paths shows at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "clip_fixtures.h"
#include "core_fixtures.h"
#include "refusal.h"
#include "support/failing_allocator.h"
#include "support/movie_writer.h"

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
    // Frame 0 as a host keeps it: pixels whose holder the test watches.
    const auto pixels = std::make_shared<std::vector<uint8_t>>(sheet->bytes);
    const SheetView view{pixels->data(), sheet->pitch, sheet->width * 4, sheet->height};
    bool built = false;
    int out_of_memory = 0;
    for (long fail_at = 1; !built && fail_at < 10000; ++fail_at) {
      SCOPED_TRACE("allocation " + std::to_string(fail_at) + " fails");
      {
        // The arguments are made before arming, so that only the clip's own allocations count; the
        // frame they hold goes with them, whether the clip took it or not.
        std::vector<uint8_t> movie_bytes = movie;
        std::string palette_path = palette;
        TilesetSheet tileset;
        tileset.width = sheet->width;
        tileset.height = sheet->height;
        tileset.pixel_type = kPixelTypeRgb32;
        tileset.frame_zero = TilesetPixels::Owned(view, pixels);
        try {
          failing_allocator::AllocationLimit limit(fail_at);
          const auto clip = std::make_unique<const MovieClip>(
              std::move(movie_bytes), std::move(tileset), std::move(palette_path));
          failing_allocator::AllocationLimit::Disarm();
          built = true;
        } catch (const Refusal& refusal) {
          failing_allocator::AllocationLimit::Disarm();
          EXPECT_EQ(std::string(refusal.what()).substr(0, 11), "Glyphreel: ") << refusal.what();
          out_of_memory += std::string(refusal.what()).find("out of memory") != std::string::npos;
        } catch (const std::bad_alloc&) {
          failing_allocator::AllocationLimit::Disarm();  // the new-expression's own allocation
          EXPECT_EQ(fail_at, 1);
        }
      }
      EXPECT_EQ(pixels.use_count(), 1) << "frame 0 of the tileset is still held";
    }
    EXPECT_TRUE(built) << "construction never got through";
    EXPECT_GT(out_of_memory, 0) << "no failure was reported as running out of memory";
  }
}

// A frame is unpacked from its chunk when it is asked for: when memory runs out for that, the
// request ends in a refusal with our message, and the same request succeeds once memory
// is there again.
TEST(ClipOutOfMemoryTest, AFrameWhoseChunkCannotBeUnpackedIsTheHostsError) {
  ScratchFolder folder;
  const std::string palette = WritePaletteFile(folder.path(), std::vector<uint32_t>(16, 0x808080));
  const Picture sheet = FewKindsSheet();
  // Two chunks of 200 frames of 4 x 3 cells, 4800 bytes each; a picture is 8 x 6 pixels.
  mw::CmvOptions options;
  options.frames_per_chunk = {200, 200};
  const auto clip = MakeClip(
      mw::WriteCmv(4, 3, std::vector<mw::Frame>(400, mw::UniformFrame(4, 3, 65, 0x1F)), options),
      sheet, palette);
  std::vector<uint8_t> picture(8 * 4 * 6);
  clip->DrawFrame(0, {picture.data(), 8 * 4});  // the first chunk, made ready with the clip
  {
    failing_allocator::AllocationLimit limit(-1, 4000);
    try {
      clip->DrawFrame(300, {picture.data(), 8 * 4});
      ADD_FAILURE() << "the second chunk was unpacked with no memory for it";
    } catch (const Refusal& refusal) {
      EXPECT_EQ(std::string(refusal.what()), "Glyphreel: out of memory while drawing frame 300");
    }
  }
  EXPECT_NO_THROW(clip->DrawFrame(300, {picture.data(), 8 * 4}));
}

}  // namespace
}  // namespace glyphreel::cliptest
