// The movie clip as itself, with no host: properties, silence, frames drawn into guarded
// pictures, our answers outside the frame store, and construction that fails without a leak.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <thread>

#include "clip_fixtures.h"
#include "core_fixtures.h"
#include "refusal.h"
#include "support/movie_writer.h"

namespace glyphreel::cliptest {
namespace {

namespace mw = glyphreel::moviewriter;

// Sixteen colors, all different, so a wrong color index shows up as a wrong pixel. Black stands
// only at entry 0 and white only at entry 15. WritePaletteFile puts them in a file for the clip,
// while ReferenceDrawing gets this vector directly, so both sides draw with the same colors.
const std::vector<uint32_t> kPalette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                        0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                        0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// A 32 x 32 sheet of 2 x 2 glyphs whose pixels all differ, with every kind of alpha.
Picture SmallSheet() {
  // 32 pixels over a 16 by 16 grid give glyphs of 2 x 2. x * 8 and y * 8 stay within 0..248 and
  // are what makes each pixel unique; x * y passes 255 and wraps in the cast. Pixel (31, 31)
  // becomes 248, 248, 961 mod 256 = 193, with alpha alphas[62 % 4] = 128.
  return MakeSheet(32, 32, 0, [](int x, int y) {
    const int alphas[] = {0, 255, 128, 77};
    return Pixel{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8),
                 static_cast<uint8_t>(x * y), static_cast<uint8_t>(alphas[(x + y) % 4])};
  });
}

// Equal arguments give equal frames, since std::mt19937 yields the same sequence for a seed
// everywhere. Tests rely on this to know what the movie they wrote contains. Glyph and attribute
// are drawn in turn from one generator, so swapping the two lines changes every movie.
std::vector<mw::Frame> RandomFrames(int columns, int rows, int count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<mw::Frame> frames(static_cast<size_t>(count));
  for (mw::Frame& frame : frames) {
    for (int i = 0; i < columns * rows; ++i) {
      frame.glyphs.push_back(static_cast<uint8_t>(random()));
      // Glyphs take all 256 values, but attributes keep bit 7 clear and stay within 0..127.
      frame.attributes.push_back(static_cast<uint8_t>(random() & 0x7F));
    }
  }
  return frames;
}

// The delay is signed so that a test can write a movie with a negative one.
mw::CmvOptions Cmv(uint32_t version, int32_t delay, std::vector<int> frames_per_chunk = {}) {
  mw::CmvOptions options;
  options.version = version;
  options.delay = delay;
  options.frames_per_chunk = std::move(frames_per_chunk);
  return options;
}

Cells CellsOf(int columns, int rows, const mw::Frame& frame) {
  // No reordering is needed: the writer's frames and Cells both keep column x, row y at x * rows +
  // y.
  return Cells{columns, rows, frame.glyphs, frame.attributes};
}

// GoogleTest builds a new fixture for each test, so no test sees another's folder, palette file or
// sheet.
class ClipTest : public ::testing::Test {
 protected:
  // Builds a clip over `movie` with the small sheet (2 x 2 glyphs) and the palette.
  std::unique_ptr<const MovieClip> Make(const mw::Bytes& movie) {
    return MakeClip(movie, sheet_, palette_path_);
  }

  // Must stay declared before palette_path_, whose initializer writes the palette file into this
  // folder; members are initialized in the order of declaration.
  ScratchFolder folder_;
  std::string palette_path_ = WritePaletteFile(folder_.path(), kPalette);
  Picture sheet_ = SmallSheet();
};

// One movie and the properties expected of it. The frame rate's numerator is 100 in every case, so
// only the denominator is listed.
struct PropertiesCase {
  const char* name;
  mw::Bytes movie;
  unsigned fps_denominator;
  int num_frames;
  int64_t num_audio_samples;
};

// At 44100 samples a second, 1/100 s is 441 samples, so the exact length is frames x denominator x
// 441. Four frames at delay 25 give 4 x 25 x 441 = 44100. Two cases expect one sample less because
// the length is computed in doubles and truncated: 35 x 441 = 15435 becomes 15434, and 7 x 441 =
// 3087 becomes 3086. Rounding or integer arithmetic in the clip would fail them.
TEST_F(ClipTest, PropertiesFollowTheMovie) {
  const auto frames = [](int n) { return RandomFrames(3, 2, n, 7); };
  const PropertiesCase cases[] = {
      {"35 frames at delay 1: the doubles truncate below 15435",
       mw::WriteCmv(3, 2, frames(35), Cmv(10000, 1)), 1, 35, 15434},
      {"1 frame at delay 7", mw::WriteCmv(3, 2, frames(1), Cmv(10001, 7)), 7, 1, 3086},
      {"4 frames at delay 25", mw::WriteCmv(3, 2, frames(4), Cmv(10005, 25)), 25, 4, 44100},
      {"delay 0 gives 100 fps", mw::WriteCmv(3, 2, frames(3), Cmv(10000, 0)), 1, 3, 1323},
      {"a negative delay gives 100 fps", mw::WriteCmv(3, 2, frames(3), Cmv(10000, -3)), 1, 3, 1323},
      {"a CCMV plays at 100 fps", mw::WriteCcmv(3, 2, frames(2)), 1, 2, 882},
      {"no frames", mw::WriteCmv(3, 2, {}, Cmv(10000, 2)), 2, 0, 0},
  };
  for (const PropertiesCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clip = Make(c.movie);
    const ClipProperties& p = clip->properties();
    // 3 columns and 2 rows of 2 x 2 glyphs.
    EXPECT_EQ(p.width, 6);
    EXPECT_EQ(p.height, 4);
    EXPECT_EQ(p.fps_numerator, 100u);
    EXPECT_EQ(p.fps_denominator, c.fps_denominator);
    EXPECT_EQ(p.num_frames, c.num_frames);
    EXPECT_EQ(p.audio_samples_per_second, 44100);
    EXPECT_EQ(p.bytes_per_audio_sample, 2);
    EXPECT_EQ(p.num_audio_samples, c.num_audio_samples);
    EXPECT_EQ(p.audio_channels, 1);
  }
}

// The requests cover a start far past the end, a negative start, and counts of zero and below,
// which must write nothing.
TEST_F(ClipTest, AudioIsSilenceOfTwoBytesASampleAnywhere) {
  const auto clip = Make(mw::WriteCmv(3, 2, RandomFrames(3, 2, 2, 1)));
  struct {
    int64_t start, count;
  } const requests[] = {{0, 5}, {1000000000000, 7}, {-50, 3}, {0, 0}, {3, -4}};
  for (const auto& request : requests) {
    SCOPED_TRACE("start " + std::to_string(request.start) + ", count " +
                 std::to_string(request.count));
    // The largest request is 7 samples, 14 bytes, so at least 18 bytes of the filler stay behind
    // it to reveal a write past the end. The filler is not 0, or silence could not be told from
    // untouched bytes.
    std::vector<uint8_t> buffer(32, 0x5A);
    // The clip's audio is silence wherever it starts, so the start is not the clip's to see.
    clip->FillSilence(buffer.data(), request.count);
    const size_t written = request.count > 0 ? static_cast<size_t>(request.count) * 2 : 0;
    for (size_t i = 0; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], i < written ? 0 : 0x5A) << "byte " << i;
    }
  }
  clip->FillSilence(nullptr, 5);  // no buffer, nothing written
}

// The movie is split into chunks of 3 and 1 frames, and the order 3, 0, 2, 1 starts in the second
// chunk and then goes back to the first, so a frame can't depend on the one before it having been
// drawn. A padding of 7 makes the distance between rows 40 + 7 = 47 bytes, which is no multiple of
// the pixel size.
TEST_F(ClipTest, EveryFrameMatchesTheFormulaWhateverThePitch) {
  const int columns = 5, rows = 3;
  const auto frames = RandomFrames(columns, rows, 4, 99);
  const auto clip = Make(mw::WriteCmv(columns, rows, frames, Cmv(10000, 4, {3, 1})));
  for (int padding : {0, 4, 7, 64}) {
    for (int n : {3, 0, 2, 1}) {
      SCOPED_TRACE("pitch padding " + std::to_string(padding) + ", frame " + std::to_string(n));
      const Picture expected =
          ReferenceDrawing(sheet_, 2, 2, kPalette, CellsOf(columns, rows, frames[n]));
      EXPECT_EQ(FirstDifference(DrawnFrame(*clip, n, padding), expected), "");
    }
  }
}

TEST_F(ClipTest, FrameNumberAndColumnRowPickTheCellFromTheColumnMajorStore) {
  // 80 x 25 cells, 1 x 1 glyphs: frame 3 differs from the rest only in the cell at column 5,
  // row 2 (store index 3 x 2000 + 5 x 25 + 2 = 6127), which shows glyph 1 in white.
  const Picture sheet = MakeSheet(16, 16, 0, [](int x, int y) {
    // The sheet is in memory order, bottom row first, so glyph 1, second in the top row, lies at x
    // = 1, y = 15: (15 - 15) * 16 + 1 = 1.
    return (15 - y) * 16 + x == 1 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 0};
  });
  // Attribute 0x47 shows a covered pixel in white and a transparent one in black, so glyph 0,
  // which is transparent here, leaves its cell black.
  std::vector<mw::Frame> frames(4, mw::UniformFrame(80, 25, 0, 0x47));
  // Index 5 * 25 + 2 = 127 within the frame. A clip that read the store row by row would light
  // another cell.
  frames[3].glyphs[5 * 25 + 2] = 1;
  const auto clip = MakeClip(mw::WriteCmv(80, 25, frames), sheet, palette_path_);
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const Picture picture = DrawnFrame(*clip, n);
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 80; ++x) {
        // Rows count from the top but the picture's memory starts at the bottom, so row 2 is
        // memory row 22.
        const bool lit = n == 3 && x == 5 && y == 25 - 1 - 2;  // row 2 from the top
        const uint8_t* p = &picture.bytes[static_cast<size_t>(y) * picture.pitch + x * 4];
        ASSERT_EQ(p[0], lit ? 255 : 0) << "pixel " << x << ", memory row " << y;
      }
    }
  }
}

// A movie of more chunks than the clip keeps inflated, its frames asked for by 8 threads at once,
// each in its own shuffled order, so that chunks are given up while other threads draw from
// them: every picture is still the formula's.
TEST_F(ClipTest, FramesAskedForFromEightThreadsAtOnceAreTheFormulas) {
  // 240 frames in chunks of 2 make 120 chunks.
  const int columns = 5, rows = 3, count = 240;
  const auto frames = RandomFrames(columns, rows, count, 42);
  const auto clip =
      Make(mw::WriteCmv(columns, rows, frames, Cmv(10000, 2, std::vector<int>(count / 2, 2))));
  // Worked out before the threads start, so that they only read it and need no lock.
  std::vector<Picture> expected;
  for (const mw::Frame& frame : frames) {
    expected.push_back(ReferenceDrawing(sheet_, 2, 2, kPalette, CellsOf(columns, rows, frame)));
  }
  // The threads only count mismatches; the one assertion on them is made after the join.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs. The rest
    // is captured by reference, which holds only because all threads are joined before these
    // locals go away.
    threads.emplace_back([&, t] {
      std::vector<int> order(count);
      std::iota(order.begin(), order.end(), 0);
      std::shuffle(order.begin(), order.end(), std::mt19937(t));
      for (int n : order) {
        if (!FirstDifference(DrawnFrame(*clip, n, 8), expected[n]).empty()) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0) << "pictures that differ from the formula";
}

// Requests below 0 show frame 0 and those past the end show the last, here frame 2. INT_MIN and
// INT_MAX catch index arithmetic done before the number is brought into range, where it would
// overflow.
TEST_F(ClipTest, NumbersOutsideTheClipShowTheNearestFrame) {
  const auto frames = RandomFrames(3, 2, 3, 5);
  const auto clip = Make(mw::WriteCmv(3, 2, frames));
  const struct { int requested, shown; } cases[] = {{-1, 0}, {INT_MIN, 0}, {3, 2}, {INT_MAX, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.requested));
    const Picture expected =
        ReferenceDrawing(sheet_, 2, 2, kPalette, CellsOf(3, 2, frames[c.shown]));
    EXPECT_EQ(FirstDifference(DrawnFrame(*clip, c.requested), expected), "");
  }
}

TEST_F(ClipTest, MovieWithoutFramesShowsOpaqueBlackForEveryRequest) {
  const auto clip = Make(mw::WriteCmv(3, 2, {}));
  for (int n : {0, 1, -1, 12345}) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const Picture picture = DrawnFrame(*clip, n, 5);
    // 6 x 4 pixels of 4 bytes: DrawnFrame hands the rows back tight although it drew with 5 bytes
    // of padding. Without this check the loop below would pass on an empty picture.
    ASSERT_EQ(picture.bytes.size(), 6u * 4 * 4);
    for (size_t i = 0; i < picture.bytes.size(); ++i) {
      // The fourth byte of a pixel is its alpha, so black must still be opaque.
      ASSERT_EQ(picture.bytes[i], i % 4 == 3 ? 255 : 0) << "byte " << i;
    }
  }
}

TEST_F(ClipTest, APictureTooSmallOrMissingIsNotDrawnInto) {
  const auto clip = Make(mw::WriteCmv(3, 2, RandomFrames(3, 2, 1, 3)));
  std::vector<uint8_t> pixels(6 * 4 * 4);
  // Exactly 24 bytes a row and 4 rows is the smallest picture accepted; the calls after it each
  // miss by one condition: no pointer, one byte too few a row, one row too few.
  EXPECT_TRUE(clip->CanDrawInto(pixels.data(), 6 * 4, 4));
  EXPECT_FALSE(clip->CanDrawInto(nullptr, 6 * 4, 4));
  EXPECT_FALSE(clip->CanDrawInto(pixels.data(), 6 * 4 - 1, 4));
  EXPECT_FALSE(clip->CanDrawInto(pixels.data(), 6 * 4, 3));
  EXPECT_EQ(clip->UnfitPictureMessage(),
            "Glyphreel: the host gave no writable frame of 6 x 4 pixels");
}

// The sheet's frame 0 as a host would give it: pixels whose holder the test watches.
struct WatchedSheet {
  // Shared with the sheet that Sheet() returns, so its use count tells who still holds frame 0: 1
  // means this watcher alone.
  std::shared_ptr<std::vector<uint8_t>> pixels;

  // A negative frame size or pitch stands for the fitting default: the sheet's own size, and tight
  // rows of 4 bytes a pixel. Giving them separately lets a test describe a frame 0 that disagrees
  // with its sheet, such as rows of 128 bytes only 100 apart.
  TilesetSheet Sheet(int width, int height, int pixel_type = kPixelTypeRgb32, int frame_width = -1,
                     int frame_height = -1, int pitch = -1) {
    frame_width = frame_width < 0 ? width : frame_width;
    frame_height = frame_height < 0 ? height : frame_height;
    pitch = pitch < 0 ? frame_width * 4 : pitch;
    pixels = std::make_shared<std::vector<uint8_t>>(
        static_cast<size_t>(std::max(pitch, 0)) * static_cast<size_t>(frame_height), 0);
    TilesetSheet sheet;
    sheet.width = width;
    sheet.height = height;
    sheet.pixel_type = pixel_type;
    sheet.frame_zero =
        TilesetPixels::Owned({pixels->data(), pitch, frame_width * 4, frame_height}, pixels);
    return sheet;
  }
};

TEST_F(ClipTest, KeepsOnlyTilesetFrameZeroAndReleasesItWithTheClip) {
  WatchedSheet watched;
  {
    const MovieClip clip(mw::WriteCmv(3, 2, RandomFrames(3, 2, 1, 3)), watched.Sheet(32, 32),
                         palette_path_);
    // The watcher and the clip. The temporary sheet passed to the constructor is gone by the end
    // of that declaration, so a third holder would be a copy the clip kept.
    EXPECT_EQ(watched.pixels.use_count(), 2);
  }
  EXPECT_EQ(watched.pixels.use_count(), 1);
}

// A face's own picture laid top row first is read where it lies, and draws what the same picture
// stored bottom-up draws; a host's frame of that layout is still refused.
TEST_F(ClipTest, RowsLaidTopFirstByTheFaceDrawAsTheSameSheet) {
  const mw::Bytes movie = mw::WriteCmv(5, 3, RandomFrames(5, 3, 2, 8));
  auto top_first = std::make_shared<std::vector<uint8_t>>();
  // The highest memory row is the top of the picture, so walking down from it puts the top row
  // first.
  for (int y = sheet_.height - 1; y >= 0; --y) {
    const auto row = sheet_.bytes.begin() + static_cast<ptrdiff_t>(y) * sheet_.pitch;
    top_first->insert(top_first->end(), row, row + sheet_.width * 4);
  }
  TilesetSheet laid = SheetOf(sheet_);
  laid.frame_zero = TilesetPixels::OwnedTopRowFirst(top_first->data(), sheet_.width * 4,
                                                    sheet_.height, top_first);
  const MovieClip clip(movie, std::move(laid), palette_path_);
  const auto bottom_up = Make(movie);
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(FirstDifference(DrawnFrame(clip, n, 4), DrawnFrame(*bottom_up, n, 4)), "")
        << "frame " << n;
  }

  TilesetSheet hosts = SheetOf(sheet_);
  // The same pixels described bottom-up: the pointer is at the last stored row, 31 x 128 = 3968
  // bytes in, and each step of -128 goes one row up the picture. All addresses are inside the
  // buffer, so it is the negative pitch itself that is refused.
  const SheetView turned{top_first->data() + (sheet_.height - 1) * sheet_.width * 4,
                         -sheet_.width * 4, sheet_.width * 4, sheet_.height};
  hosts.frame_zero = TilesetPixels::Owned(turned, top_first);
  try {
    const MovieClip refused(movie, std::move(hosts), palette_path_);
    ADD_FAILURE() << "a host's frame of a negative pitch was taken";
  } catch (const Refusal& refusal) {
    EXPECT_EQ(std::string(refusal.what()),
              "Glyphreel: the tileset's frame 0 is malformed: rows of 128 bytes, -128 apart, 32 "
              "rows");
  }
}

struct RefusalCase {
  const char* name;
  // A function rather than a finished sheet, so that frame 0 is made in the WatchedSheet of the
  // running case and its use count belongs to that case alone.
  std::function<TilesetSheet(WatchedSheet&)> tileset;
  mw::Bytes movie;
  bool palette_exists;
  std::string message;  // what the error text starts with
};

// Some cases have two things wrong and so fix the order of the checks: an RGB24 sheet 15 pixels
// wide is refused for its pixel type, and an 8 pixel wide sheet without frame 0 for the missing
// frame, not for their size. For the frame smaller than its sheet, 32 x 48 pixels make glyphs of 2
// x 3, of which 30 x 40 hold 30 / 2 = 15 by 40 / 3 = 13. With 2^30 columns of 2 pixels the width
// is 2^31, one more than an int holds.
TEST(ClipRefusalTest, FailedConstructionRaisesAndReleasesEverything) {
  const auto sheet = [](int width, int height, int pixel_type = kPixelTypeRgb32) {
    // Copies the sizes, because the returned function is called long after these parameters are
    // gone.
    return [=](WatchedSheet& w) { return w.Sheet(width, height, pixel_type); };
  };
  const mw::Bytes movie = mw::WriteCmv(3, 2, RandomFrames(3, 2, 2, 11));
  const RefusalCase cases[] = {
      {"missing palette", sheet(32, 32), movie, false, "Glyphreel: Couldn't open color file"},
      {"broken movie", sheet(32, 32), {1, 2, 3}, true, "Glyphreel: "},
      {"zlib-wrapped movie", sheet(32, 32), mw::Compress(movie), true, "Glyphreel: "},
      {"a sheet 15 pixels wide", sheet(15, 16), movie, true,
       "Glyphreel: 'tileset' is 15x16 pixels; it must be at least 16x16, a 16 by 16 grid of "
       "glyphs"},
      {"a sheet of no pixels", sheet(0, 0), movie, true, "Glyphreel: 'tileset' is 0x0 pixels"},
      {"frame 0 smaller than the sheet",
       [](WatchedSheet& w) { return w.Sheet(32, 48, kPixelTypeRgb32, 30, 40); }, movie, true,
       "Glyphreel: the tileset's frame 0 of 30 x 40 pixels holds only 15 x 13 glyphs of 2 x 3"},
      {"frame 0 with rows closer than their size",
       [](WatchedSheet& w) { return w.Sheet(32, 32, kPixelTypeRgb32, 32, 32, 100); }, movie, true,
       "Glyphreel: the tileset's frame 0 is malformed: rows of 128 bytes, 100 apart, 32 rows"},
      {"RGB24 tileset", sheet(32, 32, 0x50000001), movie, true,
       "Glyphreel: 'tileset' could not be brought to RGB32 (pixel type 0x50000001)"},
      {"YUY2 tileset", sheet(32, 32, 0x60000004), movie, true,
       "Glyphreel: 'tileset' could not be brought to RGB32"},
      {"RGB24 tileset 15 pixels wide", sheet(15, 16, 0x50000001), movie, true,
       "Glyphreel: 'tileset' could not be brought to RGB32 (pixel type 0x50000001)"},
      {"picture of 2^30 columns", sheet(32, 32), mw::WriteCcmvCells(0, 1 << 30, 1, {}), true,
       "Glyphreel: a movie of 1073741824 x 1 cells with glyphs of 2 x 2 pixels makes a picture "
       "too large"},
      {"no frame 0",
       [](WatchedSheet& w) {
         TilesetSheet s = w.Sheet(32, 32);
         // Dropping the pixels here leaves the watcher as their only holder, so the use count
         // checked at the end is 1 for this case too.
         s.frame_zero = TilesetPixels();
         return s;
       },
       movie, true, "Glyphreel: the 'tileset' clip gave no frame 0"},
      {"no frame 0 of a sheet 8 pixels wide",
       [](WatchedSheet& w) {
         TilesetSheet s = w.Sheet(8, 16);
         s.frame_zero = TilesetPixels();
         return s;
       },
       movie, true, "Glyphreel: the 'tileset' clip gave no frame 0"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string palette = c.palette_exists ? WritePaletteFile(folder.path(), kPalette)
                                                 : (folder.path() / "absent.txt").string();
    // Declared outside the try block so that it outlives the clip and can still be asked
    // afterwards.
    WatchedSheet watched;
    try {
      // The sheet is built as an argument, before the constructor runs, so frame 0 exists even in
      // the cases refused for their palette or movie.
      const MovieClip clip(c.movie, c.tileset(watched), palette);
      ADD_FAILURE() << "no error was raised";
    } catch (const Refusal& refusal) {
      // Compares only the beginning, which lets a case give just "Glyphreel: " where the rest of
      // the wording isn't its concern.
      EXPECT_EQ(std::string(refusal.what()).substr(0, c.message.size()), c.message)
          << refusal.what();
    }
    // By now the arguments and whatever part of the clip was built have been destroyed, so a count
    // above 1 means a failed construction leaked its hold on the pixels.
    EXPECT_EQ(watched.pixels.use_count(), 1) << "frame 0 is still held";
  }
}

}  // namespace
}  // namespace glyphreel::cliptest
