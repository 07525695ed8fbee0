// The movie clip through the host stand-in: properties, silence, frames drawn into guarded host
// frames, our answers outside the frame store, and construction that fails without a leak.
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
#include "plugin/glyphreel_clip.h"
#include "support/movie_writer.h"
#include "support/standin/frame_clip.h"
#include "support/standin/script_environment.h"

namespace glyphreel::cliptest {
namespace {

namespace mw = glyphreel::moviewriter;

// The same 16 colours go into the palette file that the clip reads and straight into the reference
// drawing, so both sides of a comparison start from equal values.
const std::vector<uint32_t> kPalette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                        0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                        0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// A 32 x 32 sheet of 2 x 2 glyphs whose pixels all differ, with every kind of alpha.
Picture SmallSheet() {
  // Blue and green alone tell the pixels apart, since x * 8 and y * 8 reach only 248 and don't
  // wrap. Red does wrap: 31 * 31 = 961 is stored as 193. The sheet holds 16 x 16 glyphs, so each
  // glyph byte from 0 to 255 has its place.
  return MakeSheet(32, 32, 0, [](int x, int y) {
    const int alphas[] = {0, 255, 128, 77};
    return Pixel{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8),
                 static_cast<uint8_t>(x * y), static_cast<uint8_t>(alphas[(x + y) % 4])};
  });
}

std::vector<mw::Frame> RandomFrames(int columns, int rows, int count, unsigned seed) {
  // The standard fixes the numbers this generator gives for a seed, so a failing frame comes back
  // on the next run. Glyph and attribute are drawn in turn, and changing that order changes the
  // content of every test movie made here.
  std::mt19937 random(seed);
  std::vector<mw::Frame> frames(static_cast<size_t>(count));
  for (mw::Frame& frame : frames) {
    for (int i = 0; i < columns * rows; ++i) {
      frame.glyphs.push_back(static_cast<uint8_t>(random()));
      frame.attributes.push_back(static_cast<uint8_t>(random() & 0x7F));
    }
  }
  return frames;
}

// The list gives the number of frames in each chunk, so its entries add up to the movie's frames:
// {3, 1} goes with a movie of four. Left empty, it leaves the division to the writer.
mw::CmvOptions Cmv(uint32_t version, int32_t delay, std::vector<int> frames_per_chunk = {}) {
  mw::CmvOptions options;
  options.version = version;
  options.delay = delay;
  options.frames_per_chunk = std::move(frames_per_chunk);
  return options;
}

// The frame's glyphs and attributes are passed on in their own order. The movie's frames and the
// cells both run column by column, so nothing has to be rearranged.
Cells CellsOf(int columns, int rows, const mw::Frame& frame) {
  return Cells{columns, rows, frame.glyphs, frame.attributes};
}

// Members are initialised in the order they are declared, and the later ones use the earlier: the
// palette file needs the folder, and the tileset clip needs the environment and the sheet. Keep
// that order when adding members. Each test gets a fixture of its own, so the counts of references
// and held frames start afresh.
class ClipTest : public ::testing::Test {
 protected:
  // Builds a clip over `movie` with the small sheet (2 x 2 glyphs) and the palette.
  PClip Make(const mw::Bytes& movie) {
    // PClip counts references and deletes the clip with the last one, so the raw new needs no
    // matching delete. If the constructor throws, no PClip exists and only what was already built
    // is undone.
    return PClip(new Glyphreel(movie, tileset_, palette_path_, 2, 2, &env_));
  }
  const VideoInfo& Info(const PClip& clip) { return clip->GetVideoInfo(); }

  // Declared first, so the frames it owns outlive every clip below.
  standin::ScriptEnvironment env_;
  ScratchFolder folder_;
  std::string palette_path_ = WritePaletteFile(folder_.path(), kPalette);
  Picture sheet_ = SmallSheet();
  PClip tileset_ = TilesetClip(env_, sheet_);
};

// Holds only what differs from case to case. The values shared by all the movies, such as the 6 x
// 4 size, are written out in the loop of the test.
struct PropertiesCase {
  const char* name;
  mw::Bytes movie;
  unsigned fps_denominator;
  int num_frames;
  int64_t num_audio_samples;
};

TEST_F(ClipTest, PropertiesFollowTheMovie) {
  const auto frames = [](int n) { return RandomFrames(3, 2, n, 7); };
  // The sample count is the playing time times 44100, cut to a whole number. Four frames at delay
  // 25 last one second and give 44100. One frame at delay 7 lasts 0.07 s, which is 3087 samples
  // exactly, but the expected value is 3086 because the product in doubles falls just below.
  // Computing it in integers or rounding it would break these cases.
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
    const PClip clip = Make(c.movie);
    const VideoInfo& vi = Info(clip);
    // 3 columns and 2 rows of 2 x 2 glyphs make 6 x 4 pixels. The rate is 100 over the delay, so
    // the numerator stays 100 and the denominator carries the delay, or 1 when the delay isn't
    // positive.
    EXPECT_EQ(vi.width, 6);
    EXPECT_EQ(vi.height, 4);
    EXPECT_EQ(vi.fps_numerator, 100u);
    EXPECT_EQ(vi.fps_denominator, c.fps_denominator);
    EXPECT_EQ(vi.num_frames, c.num_frames);
    EXPECT_EQ(vi.pixel_type, 0x50000002);
    EXPECT_EQ(vi.audio_samples_per_second, 44100);
    EXPECT_EQ(vi.sample_type, 2);
    EXPECT_EQ(vi.num_audio_samples, c.num_audio_samples);
    EXPECT_EQ(vi.nchannels, 1);
    EXPECT_EQ(vi.image_type, 0);
    // The properties are returned by reference, so a second call must give the same object and not
    // a new one that would leave earlier references behind.
    EXPECT_EQ(&clip->GetVideoInfo(), &vi);
    EXPECT_EQ(clip->GetVersion(), 3);
    for (int n : {0, 1, -1, 1000}) EXPECT_FALSE(clip->GetParity(n));
    // Nothing is expected of the hint except that the call returns normally.
    clip->SetCacheHints(1, 100);
  }
}

TEST_F(ClipTest, AudioIsSilenceOfTwoBytesASampleAnywhere) {
  const PClip clip = Make(mw::WriteCmv(3, 2, RandomFrames(3, 2, 2, 1)));
  struct {
    int64_t start, count;
  } const requests[] = {{0, 5}, {1000000000000, 7}, {-50, 3}, {0, 0}, {3, -4}};
  for (const auto& request : requests) {
    SCOPED_TRACE("start " + std::to_string(request.start) + ", count " +
                 std::to_string(request.count));
    // The largest request writes 7 samples, 14 bytes, so the 32 bytes leave a marked tail in which
    // a write past the end would show.
    std::vector<uint8_t> buffer(32, 0x5A);
    clip->GetAudio(buffer.data(), request.start, request.count, &env_);
    // A negative count must be caught before the cast, because as a size_t it would become a huge
    // number and the loop would expect zeros everywhere.
    const size_t written = request.count > 0 ? static_cast<size_t>(request.count) * 2 : 0;
    for (size_t i = 0; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], i < written ? 0 : 0x5A) << "byte " << i;
    }
  }
}

TEST_F(ClipTest, EveryFrameMatchesTheFormulaWhateverThePitch) {
  const int columns = 5, rows = 3;
  const auto frames = RandomFrames(columns, rows, 4, 99);
  // Four frames in chunks of three and one, asked for as 3, 0, 2, 1: the last chunk is needed
  // first and the frames within the other come out of order, so drawing can't lean on a previous
  // request.
  const PClip clip = Make(mw::WriteCmv(columns, rows, frames, Cmv(10000, 4, {3, 1})));
  for (int padding : {0, 4, 7, 64}) {
    // Set before the frame is asked for, since it affects the frames the environment makes from
    // then on. A padding of 7 gives rows that don't start at multiples of 4 bytes from each other.
    env_.set_pitch_padding(padding);
    for (int n : {3, 0, 2, 1}) {
      SCOPED_TRACE("pitch padding " + std::to_string(padding) + ", frame " + std::to_string(n));
      const PVideoFrame frame = clip->GetFrame(n, &env_);
      // At least, not exactly, because the environment may make the rows longer than asked. A row
      // here is 10 pixels, 40 bytes, so padding 7 needs a pitch of 47 or more.
      EXPECT_GE(frame->GetPitch(), frame->GetRowSize() + padding);
      EXPECT_EQ(env_.GuardDamage(frame.get()), "");
      const Picture expected =
          ReferenceDrawing(sheet_, 2, 2, kPalette, CellsOf(columns, rows, frames[n]));
      EXPECT_EQ(FirstDifference(PictureOf(frame), expected), "");
    }
  }
}

TEST_F(ClipTest, FrameNumberAndColumnRowPickTheCellFromTheColumnMajorStore) {
  // 80 x 25 cells, 1 x 1 glyphs: frame 3 differs from the rest only in the cell at column 5,
  // row 2 (store index 3 x 2000 + 5 x 25 + 2 = 6127), which shows glyph 1 in white.
  standin::ScriptEnvironment env;
  const PClip sheet =
      TilesetClip(env, MakeSheet(16, 16, 0, [](int x, int y) {
                    // The sheet is stored bottom row first while glyphs are numbered from the top
                    // left, so glyph 1 is at x = 1 of memory row 15: (15 - 15) * 16 + 1 = 1.
                    return (15 - y) * 16 + x == 1 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 0};
                  }));
  std::vector<mw::Frame> frames(4, mw::UniformFrame(80, 25, 0, 0x47));
  frames[3].glyphs[5 * 25 + 2] = 1;
  const PClip clip(new Glyphreel(mw::WriteCmv(80, 25, frames), sheet, palette_path_, 1, 1, &env));
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const Picture picture = PictureOf(clip->GetFrame(n, &env));
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 80; ++x) {
        // The picture's memory rows run from the bottom, so row 2 from the top is memory row 22.
        // Swapping columns with rows, or losing the flip, would light another pixel.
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
  const int columns = 5, rows = 3, count = 240;
  const auto frames = RandomFrames(columns, rows, count, 42);
  const PClip clip =
      Make(mw::WriteCmv(columns, rows, frames, Cmv(10000, 2, std::vector<int>(count / 2, 2))));
  // Worked out before the threads start, so that they only read it and need no lock.
  std::vector<Picture> expected;
  for (const mw::Frame& frame : frames) {
    expected.push_back(ReferenceDrawing(sheet_, 2, 2, kPalette, CellsOf(columns, rows, frame)));
  }
  // Threads count mismatches and the main thread makes the one expectation, after joining them.
  // The counter is atomic because several threads may raise it at once.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 8; ++t) {
    // The thread number is captured by value, since the loop changes it while earlier threads run.
    // Everything else is taken by reference and stays alive until the join below.
    threads.emplace_back([&, t] {
      std::vector<int> order(count);
      std::iota(order.begin(), order.end(), 0);
      std::shuffle(order.begin(), order.end(), std::mt19937(t));
      for (int n : order) {
        if (!FirstDifference(PictureOf(clip->GetFrame(n, &env_)), expected[n]).empty()) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0) << "pictures that differ from the formula";
}

TEST_F(ClipTest, NumbersOutsideTheClipShowTheNearestFrame) {
  const auto frames = RandomFrames(3, 2, 3, 5);
  const PClip clip = Make(mw::WriteCmv(3, 2, frames));
  // The two extremes of int also catch arithmetic on the number before it is limited, which could
  // overflow.
  const struct { int requested, shown; } cases[] = {{-1, 0}, {INT_MIN, 0}, {3, 2}, {INT_MAX, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.requested));
    const Picture expected =
        ReferenceDrawing(sheet_, 2, 2, kPalette, CellsOf(3, 2, frames[c.shown]));
    EXPECT_EQ(FirstDifference(PictureOf(clip->GetFrame(c.requested, &env_)), expected), "");
  }
}

TEST_F(ClipTest, MovieWithoutFramesShowsOpaqueBlackForEveryRequest) {
  env_.set_pitch_padding(5);
  const PClip clip = Make(mw::WriteCmv(3, 2, {}));
  for (int n : {0, 1, -1, 12345}) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const PVideoFrame frame = clip->GetFrame(n, &env_);
    const Picture picture = PictureOf(frame);
    // 6 x 4 pixels of 4 bytes are 96, with no trace of the padding of 5, so byte i belongs to
    // component i % 4 and every fourth byte is alpha.
    ASSERT_EQ(picture.bytes.size(), 6u * 4 * 4);
    for (size_t i = 0; i < picture.bytes.size(); ++i) {
      ASSERT_EQ(picture.bytes[i], i % 4 == 3 ? 255 : 0) << "byte " << i;
    }
    EXPECT_EQ(env_.GuardDamage(frame.get()), "");
  }
}

TEST_F(ClipTest, KeepsOnlyTilesetFrameZeroAndReleasesItWithTheClip) {
  auto* holder = static_cast<standin::FrameClip*>(tileset_.get());
  // A raw pointer, so that the test adds nothing to the count it is about to check.
  const VideoFrame* frame = holder->frame(0).get();
  ASSERT_EQ(tileset_->RefCount(), 1);
  ASSERT_EQ(frame->refcount, 1);
  {
    const PClip clip = Make(mw::WriteCmv(3, 2, RandomFrames(3, 2, 1, 3)));
    EXPECT_EQ(holder->frames_given(), 1);
    EXPECT_EQ(tileset_->RefCount(), 1) << "the clip kept its reference to the tileset clip";
    // One reference is the tileset clip's own and the other belongs to the clip under test. It
    // drops back to 1 when the inner block ends.
    EXPECT_EQ(frame->refcount, 2);
  }
  EXPECT_EQ(frame->refcount, 1);
  EXPECT_EQ(env_.frames_held(), 1);
}

struct RefusalCase {
  const char* name;
  // A function and not a ready clip, because each case runs in a new environment and the tileset
  // has to be made there.
  std::function<PClip(standin::ScriptEnvironment&)> tileset;
  mw::Bytes movie;
  bool palette_exists;
  int glyph_width, glyph_height;
  std::string message;  // what the error text starts with
};

TEST(ClipRefusalTest, FailedConstructionRaisesAndReleasesEverything) {
  const auto sheet = [](int width, int height, int pixel_type) {
    // Captures by copy, because the returned function is called after the width, height and pixel
    // type passed here are gone.
    return [=](standin::ScriptEnvironment& env) {
      const VideoInfo vi = standin::PictureInfo(width, height, pixel_type);
      return standin::MakePictureClip(
          env, vi, std::vector<uint8_t>(static_cast<size_t>(vi.RowSize()) * height, 0));
    };
  };
  const auto rgb32 = [&](int width, int height) {
    return sheet(width, height, VideoInfo::CS_BGR32);
  };
  const mw::Bytes movie = mw::WriteCmv(3, 2, RandomFrames(3, 2, 2, 11));
  // Each case spoils one thing and leaves the rest valid, so the message shows which check spoke.
  // The small tileset has room for 30 / 2 = 15 by 40 / 3 = 13 glyphs, short of 16 x 16. In the
  // large one, 2^30 columns of 2 pixels make 2^31, one more than an int holds.
  const RefusalCase cases[] = {
      {"missing palette", rgb32(32, 32), movie, false, 2, 2, "Glyphreel: Couldn't open color file"},
      {"broken movie", rgb32(32, 32), {1, 2, 3}, true, 2, 2, "Glyphreel: "},
      {"zlib-wrapped movie", rgb32(32, 32), mw::Compress(movie), true, 2, 2, "Glyphreel: "},
      {"glyph width 0", rgb32(32, 32), movie, true, 0, 2,
       "Glyphreel: the glyphs would be 0 x 2 pixels"},
      {"negative glyph height", rgb32(32, 32), movie, true, 2, -1,
       "Glyphreel: the glyphs would be 2 x -1 pixels"},
      {"tileset too small for its glyph size", rgb32(30, 40), movie, true, 2, 3,
       "Glyphreel: the tileset's frame 0 of 30 x 40 pixels holds only 15 x 13 glyphs of 2 x 3"},
      {"RGB24 tileset", sheet(32, 32, VideoInfo::CS_BGR24), movie, true, 2, 2,
       "Glyphreel: the tileset must be RGB32 (blue, green, red, alpha), but its pixel type is "
       "0x50000001"},
      {"YUY2 tileset", sheet(32, 32, VideoInfo::CS_YUY2), movie, true, 2, 2,
       "Glyphreel: the tileset must be RGB32"},
      {"picture of 2^30 columns", rgb32(32, 32), mw::WriteCcmvCells(0, 1 << 30, 1, {}), true, 2, 2,
       "Glyphreel: a movie of 1073741824 x 1 cells with glyphs of 2 x 2 pixels makes a picture "
       "too large"},
      {"tileset without frames: the host's error passes as it is",
       [](standin::ScriptEnvironment&) {
         return PClip(new standin::FrameClip(standin::PictureInfo(32, 32), {}));
       },
       movie, true, 2, 2, "standin: the clip has no frames"},
      {"no tileset", [](standin::ScriptEnvironment&) { return PClip(); }, movie, true, 2, 2,
       "Glyphreel: no tileset clip was given"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared first in the loop, so it is destroyed after the tileset clip whose frames it owns,
    // and its count of held frames covers this case alone.
    standin::ScriptEnvironment env;
    ScratchFolder folder;
    const std::string palette = c.palette_exists ? WritePaletteFile(folder.path(), kPalette)
                                                 : (folder.path() / "absent.txt").string();
    const PClip tileset = c.tileset(env);
    try {
      const PClip clip(
          new Glyphreel(c.movie, tileset, palette, c.glyph_width, c.glyph_height, &env));
      ADD_FAILURE() << "no error was raised";
    } catch (const AvisynthError& error) {
      // Compares only the beginning, since some cases give just the start of the text. The whole
      // message is printed on a mismatch.
      EXPECT_EQ(std::string(error.msg).substr(0, c.message.size()), c.message) << error.msg;
    }
    if (tileset) {
      EXPECT_EQ(tileset->RefCount(), 1) << "the tileset reference was not released";
    }
    // A tileset with frames still holds its own frame 0 at this point, so 1 is the count after a
    // full release. Without a tileset, or with one that has no frames, it is 0.
    EXPECT_EQ(env.frames_held(), tileset && tileset->GetVideoInfo().num_frames > 0 ? 1 : 0)
        << "a frame is still held besides the tileset clip's own";
  }
}

}  // namespace
}  // namespace glyphreel::cliptest
