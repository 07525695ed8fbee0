// Every refusal of the movie data and of the clip's own checks, driven through the real plug-in
// in our host: the host's error carries the message unchanged, and whatever the failing call
// built is released. The sanitizer build runs this under LeakSanitizer, which sees lost memory;
// the counts checked here see what LeakSanitizer can't: a reference kept on the script's tileset
// clip or its frame. The refusals of the script's arguments, the game folder, the tileset and the
// palette are the plug-in's own end-to-end table (tests/plugin), run under the same sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "host_with_plugin.h"
#include "movie/decoder.h"
#include "movie_writer.h"
#include "refusal.h"
#include "scratch_name.h"
#include "support/test_clips.h"
#include "test_files.h"

namespace glyphreel::reliability {
namespace {

namespace mw = moviewriter;
using plugintest::Arguments;

struct RefusalCase {
  const char* what;
  mw::Bytes movie;
  std::string message_start;  // the message the call must end with begins so
};

mw::Bytes Header(uint32_t version, int32_t columns, int32_t rows) {
  return mw::CmvHeader(version, columns, rows, 2);
}

mw::Bytes ChunkOf(int32_t columns, int32_t rows) {
  return mw::Chunk(mw::Compress(mw::InflatedFrames({mw::UniformFrame(columns, rows, 65, 7)})));
}

mw::Bytes WithWrongCheckValue(mw::Bytes stream) {
  stream.back() ^= 0x01;
  return stream;
}

mw::Bytes CutShort(mw::Bytes stream) {
  stream.resize(stream.size() / 2);
  return stream;
}

// A zlib header asking for a preset dictionary (FDICT), which no movie has: inflate answers
// Z_NEED_DICT.
const mw::Bytes kNeedsDictionary = {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00};

std::vector<RefusalCase> Cases() {
  const mw::Bytes frames = mw::InflatedFrames({mw::UniformFrame(3, 2, 65, 7)});
  return {
      {"shorter than any header", mw::Words({10000, 3}),
       "Glyphreel: the movie file is too short: it has 8 bytes"},
      {"a CMV header without its delay", mw::Words({10000, 3, 2}),
       "Glyphreel: the CMV movie (version 10000) is too short: it has 12 bytes"},
      {"a version-10001 header without its sound count", mw::Words({10001, 3, 2, 2}),
       "Glyphreel: the CMV movie (version 10001) is too short: it has 16 bytes"},
      {"no columns", Header(10000, 0, 2), "Glyphreel: the movie's frame size of 0 columns"},
      {"negative rows", mw::Words({2, 3, uint32_t(-1)}),
       "Glyphreel: the movie's frame size of 3 columns by -1 rows"},
      {"more cells than 32 bits count", Header(10005, 65536, 65536),
       "Glyphreel: the movie's frame size of 65536 columns by 65536 rows is too large"},
      {"a negative first word", mw::Words({uint32_t(-5), 3, 2}),
       "Glyphreel: the movie is neither a CMV nor a CCMV"},
      {"CCMV cells beyond 32 bits", mw::Words({1000000, 100, 100}),
       "Glyphreel: the CCMV movie is too large"},
      {"a CCMV cut off", mw::WriteCcmvCells(2, 3, 2, {{65, 1, 2, 0}}),
       "Glyphreel: the CCMV movie is cut off"},
      {"a chunk length cut off", mw::Join({Header(10000, 3, 2), {1, 2}}),
       "Glyphreel: the CMV movie is cut off"},
      {"a chunk longer than the file", mw::Join({Header(10000, 3, 2), mw::Chunk(1000, frames)}),
       "Glyphreel: the CMV movie is cut off"},
      {"an empty chunk", mw::Join({Header(10000, 3, 2), mw::Words({0})}),
       "Glyphreel: Couldn't decompress frames!"},
      {"a stream cut short",
       mw::Join({Header(10000, 3, 2), mw::Chunk(CutShort(mw::Compress(frames)))}),
       "Glyphreel: Couldn't decompress frames!"},
      {"a wrong check value, after a good chunk",
       mw::Join({Header(10000, 3, 2), ChunkOf(3, 2),
                 mw::Chunk(WithWrongCheckValue(mw::Compress(frames)))}),
       "Glyphreel: Couldn't decompress frames! inflate() error -3"},
      {"a stream wanting a dictionary",
       mw::Join({Header(10001, 3, 2), mw::Chunk(kNeedsDictionary)}),
       "Glyphreel: Couldn't decompress frames! inflate() error 2"},
      {"garbage for a stream", mw::Join({Header(10000, 3, 2), mw::Chunk({1, 2, 3, 4, 5})}),
       "Glyphreel: Couldn't decompress frames! inflate() error -3"},
      // Refused by the clip on the header: 92000 x 92000 pixels of 2 x 2 glyphs overflow a frame.
      {"a picture too large for a frame", Header(10000, 46000, 46000),
       "Glyphreel: a movie of 46000 x 46000 cells"},
      // One padded frame of this grid would take 4 GiB: refused before anything is decoded.
      {"a huge grid behind a tiny chunk",
       mw::Join({Header(10000, 2147483647, 1), mw::Chunk(mw::Compress({7}))}),
       "Glyphreel: a movie of 2147483647 x 1 cells"},
  };
}

class RefusalsReleaseEverything : public plugintest::PluginSession {
 protected:
  RefusalsReleaseEverything() : folder_(ScratchNameForThisCase("refusals")) {}

  void SetUp() override {
    PluginSession::SetUp();
    plugintest::WriteText(folder_.File("colors.txt"),
                          plugintest::ColorsText(plugintest::TestPalette()));
    tileset_ = Rgb32Clip(plugintest::GlyphSheet(2, 2));
  }

  // The message `movie` is refused with, read as a script reads it.
  std::string RefusalOf(const mw::Bytes& movie) {
    const std::string path = folder_.File("movie.cmv");
    mw::WriteFile(path, movie);
    return ErrorOf({path.c_str(),
                    folder_.path().c_str(),
                    tileset_,
                    {"colors", folder_.File("colors.txt").c_str()}});
  }

  plugintest::ScratchFolder folder_;
  PClip tileset_;
};

TEST_F(RefusalsReleaseEverything, EachMovieRefusalReachesTheHostAndKeepsNothing) {
  const PVideoFrame sheet = tileset_->GetFrame(0, &env_);
  const long clip_references = tileset_->RefCount();
  const long frame_references = sheet->refcount;
  for (const RefusalCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Twice: a second call finds nothing left over from the first.
    for (int round = 0; round < 2; ++round) {
      const std::string message = RefusalOf(c.movie);
      EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
      EXPECT_EQ(tileset_->RefCount(), clip_references);
      EXPECT_EQ(sheet->refcount, frame_references);
    }
  }
}

TEST_F(RefusalsReleaseEverything, DecoderMessagesPassThroughUnchanged) {
  const std::string clip_refusal = "Glyphreel: a movie of";
  for (const RefusalCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    // The clip refuses these on the header alone; decoding one could take gigabytes.
    if (c.message_start.rfind(clip_refusal, 0) == 0) continue;
    try {
      DecodeMovie(c.movie.data(), c.movie.size());
      ADD_FAILURE() << "the decoder accepted it";
    } catch (const Refusal& refusal) {
      EXPECT_EQ(RefusalOf(c.movie), refusal.what());
    }
  }
}

// A tileset clip that answers frame 0 with no frame, or with a frame smaller than the size it
// claims: a broken filter upstream. Neither may make the plug-in read outside what it was given.
class BrokenTileset final : public testclips::PropertiesClip {
 public:
  BrokenTileset(IScriptEnvironment* env, int claimed_side, int real_side)
      : PropertiesClip(testclips::PictureInfo(claimed_side, claimed_side)) {
    if (real_side > 0) {
      VideoInfo real = vi_;
      real.width = real.height = real_side;
      frame_ = env->NewVideoFrame(real);
      uint8_t* pixels = frame_->GetWritePtr();
      for (int y = 0; y < real_side; ++y) {
        std::fill(pixels + y * frame_->GetPitch(), pixels + y * frame_->GetPitch() + real_side * 4,
                  0xFF);
      }
      pixels[3] = 0;  // alpha of its own, so no keying filter (which trusts the size) is asked
    }
  }
  PVideoFrame GLYPHREEL_STDCALL GetFrame(int, IScriptEnvironment*) override { return frame_; }

 private:
  PVideoFrame frame_;
};

TEST_F(RefusalsReleaseEverything, ABrokenTilesetClipIsRefusedWithoutAStrayRead) {
  const std::string movie = folder_.File("good.cmv");
  mw::WriteFile(movie, mw::WriteCmv(3, 2, {mw::UniformFrame(3, 2, 65, 7)}));
  const std::string colors = folder_.File("colors.txt");
  for (const auto& [what, claimed, real] :
       {std::tuple{"no frame 0", 32, 0}, std::tuple{"a frame smaller than claimed", 64, 16}}) {
    SCOPED_TRACE(what);
    const PClip broken = new BrokenTileset(&env_, claimed, real);
    const std::string message =
        ErrorOf({movie.c_str(), folder_.path().c_str(), broken, {"colors", colors.c_str()}});
    EXPECT_EQ(message.rfind("Glyphreel: ", 0), 0u) << message;
    EXPECT_EQ(broken->RefCount(), 1);
  }
}

}  // namespace
}  // namespace glyphreel::reliability
