// The creation routine on its own, with a host that counts what it hands out: every refusal,
// whichever step raises it, gives back every clip and frame it took (the script's own clip
// argument included), and a made clip keeps tileset frame 0 alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clip_fixtures.h"
#include "counting_host.h"
#include "plugin/creation/creation.h"
#include "refusal.h"
#include "support/movie_writer.h"

namespace glyphreel::creationtest {
namespace {

namespace mw = glyphreel::moviewriter;

// The host's own words follow on the next line, as in the cases that add "refused at 100%".
const std::string kInternal = "Glyphreel internal error:\n";

// A folder with a movie, a game folder (init.txt naming font.png, colors.txt) and a broken movie.
class CreationTest : public ::testing::Test {
 public:
  CreationTest() {
    // One frame of 3 x 2 cells; the sizes checked for a made clip are multiples of these two
    // numbers.
    Write("m.cmv", mw::WriteCmv(3, 2, {mw::UniformFrame(3, 2, 65, 0x1F)}));
    Write("broken.cmv", {1, 2, 3});
    std::filesystem::create_directories(folder_.path() / "game/data/init");
    Write("game/data/init/init.txt", Text("[FULLFONT:font.png]"));
    cliptest::WritePaletteFile(folder_.path() / "game/data/init",
                               std::vector<uint32_t>(16, 0x808080));
  }

  std::string Path(const std::string& relative) const {
    return (folder_.path() / relative).string();
  }
  static mw::Bytes Text(const std::string& text) { return mw::Bytes(text.begin(), text.end()); }
  void Write(const std::string& relative, const mw::Bytes& bytes) {
    // Binary, because a text stream may translate newline bytes on some platforms and so alter a
    // movie.
    std::ofstream out(Path(relative), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // The movie m.cmv in the game folder, the tileset as `tileset` says.
  CreationArguments Arguments(CountingHost& host, const std::string& movie = "m.cmv",
                              const SheetShape* clip = nullptr) {
    CreationArguments args;
    args.movie_path = Path(movie);
    args.game_folder = Path("game");
    // A null clip leaves the tileset argument as constructed, and the font image named in init.txt
    // is then loaded. A given clip is made by the host, so it counts as held from here on and the
    // creation routine has to release it.
    if (clip != nullptr) {
      args.tileset.kind = TilesetArgument::Kind::kClip;
      args.tileset.clip = host.MakeClip(*clip);
    }
    return args;
  }

 private:
  cliptest::ScratchFolder folder_;
};

SheetShape Sheet(int width, int height, int pixel_type, uint8_t alpha, bool gives_frame = true) {
  return {width, height, pixel_type, alpha, gives_frame};
}

// The arguments are a function because a clip in them belongs to the host of its own case, which
// does not exist yet when the table is built.
struct RefusalCase {
  const char* what;
  std::function<CreationArguments(CreationTest&, CountingHost&)> arguments;
  std::function<void(CountingHost&)> host;
  std::string message;  // what the refusal starts with
};

TEST_F(CreationTest, EveryRefusalGivesBackWhatItTook) {
  // Alpha 128 gives a sheet its own transparency, so it is not keyed. With alpha 255 throughout,
  // the sheet goes through ColorKeyMask, which the keying cases depend on.
  const SheetShape own_alpha = Sheet(32, 32, kPixelTypeRgb32, 128);
  const SheetShape opaque = Sheet(32, 32, kPixelTypeRgb32, 255);
  // RGB but not RGB32, so the host's convert step runs for it.
  const SheetShape rgb24 = Sheet(32, 32, 0x50000001, 255);
  const auto with_clip = [](SheetShape shape, std::string movie = "m.cmv") {
    // Captured by value, since the returned function is called long after the parameters here are
    // gone. The pointer to the captured shape is needed only during the call, as MakeClip copies
    // the shape.
    return [=](CreationTest& t, CountingHost& host) { return t.Arguments(host, movie, &shape); };
  };
  // No tileset argument; the game folder and the palette file as given.
  const auto with_path = [](std::string movie = "m.cmv", std::string game = "game",
                            std::optional<std::string> colors = {}) {
    return [=](CreationTest& t, CountingHost& host) {
      CreationArguments args = t.Arguments(host, movie);
      args.game_folder = t.Path(game);
      // Set only when a case names a palette file; otherwise the argument stays as constructed.
      if (colors) args.colors = t.Path(*colors);
      return args;
    };
  };
  const auto as_is = [](CountingHost&) {};
  // A message is just the start of the refusal, so some end before a path or other detail. The
  // cases stop creation at different stages, with different things held: some have only the
  // script's clip to give back, while a failed keying also has a frame 0 already taken.
  const RefusalCase cases[] = {
      {"an extension, with a clip given", with_clip(own_alpha, "m.txt"), as_is,
       "Glyphreel: Only CMV and CCMV files supported!"},
      {"a missing movie, with a clip given", with_clip(own_alpha, "absent.cmv"), as_is,
       "Glyphreel: Couldn't open '"},
      {"a YUV clip", with_clip(Sheet(32, 32, 0x60000004, 255)), as_is,
       "Glyphreel: 'tileset' clips must be RGB!"},
      {"RGB24 whose conversion fails", with_clip(rgb24),
       [](CountingHost& h) { h.convert = Step::kFail; }, kInternal + "refused at 100%"},
      {"RGB24 and no converter", with_clip(rgb24),
       [](CountingHost& h) { h.convert = Step::kMissing; },
       "Glyphreel: this host has no 'ConvertToRGB32' filter, which the tileset needs"},
      {"RGB24 converted to no clip", with_clip(rgb24),
       [](CountingHost& h) { h.convert = Step::kNoClip; },
       "Glyphreel: the host's 'ConvertToRGB32' gave no clip for the tileset"},
      {"a clip without frame 0", with_clip(Sheet(32, 32, kPixelTypeRgb32, 255, false)), as_is,
       "Glyphreel: the 'tileset' clip gave no frame 0"},
      {"an opaque clip whose keying fails", with_clip(opaque),
       [](CountingHost& h) { h.key = Step::kFail; }, kInternal + "refused at 100%"},
      {"keyed into RGB24", with_clip(opaque), [](CountingHost& h) { h.key = Step::kRgb24; },
       "Glyphreel: 'tileset' could not be brought to RGB32 (pixel type 0x50000001)"},
      {"no init.txt", with_path("m.cmv", "absent"), as_is, "Glyphreel: Invalid 'DFdir'!"},
      {"the font image fails to load", with_path(), [](CountingHost& h) { h.load = Step::kFail; },
       kInternal + "refused at 100%"},
      {"the font image loads as RGB24", with_path(), [](CountingHost& h) { h.load = Step::kRgb24; },
       "Glyphreel: 'tileset' could not be brought to RGB32"},
      {"a clip 15 pixels wide", with_clip(Sheet(15, 16, kPixelTypeRgb32, 128)), as_is,
       "Glyphreel: 'tileset' is 15x16 pixels"},
      {"a font image of no pixels, keyed unread", with_path(),
       [](CountingHost& h) { h.image = Sheet(0, 0, kPixelTypeRgb32, 255); },
       "Glyphreel: 'tileset' is 0x0 pixels"},
      {"a missing palette", with_path("m.cmv", "game", "absent.txt"), as_is,
       "Glyphreel: Couldn't open color file"},
      {"a broken movie, with a clip given", with_clip(own_alpha, "broken.cmv"), as_is,
       "Glyphreel: "},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared outside the try so that it outlives the clip and everything unwound by the refusal,
    // and its counts can be read afterwards.
    CountingHost host;
    // The steps are set before creation starts, since the filters read them when they are called.
    c.host(host);
    try {
      const auto clip = CreateMovieClip(c.arguments(*this, host), host);
      ADD_FAILURE() << "no refusal";
    } catch (const Refusal& refusal) {
      // substr stops at the end of a shorter text, so a refusal shorter than expected shows up as
      // a mismatch and does not throw.
      EXPECT_EQ(std::string(refusal.what()).substr(0, c.message.size()), c.message)
          << refusal.what();
    }
    // Checked after the catch block, when the arguments and all locals of the creation routine
    // have been destroyed.
    EXPECT_EQ(host.clips_held(), 0) << "a clip was not given back";
    EXPECT_EQ(host.frames_held(), 0) << "a frame was not given back";
  }
}

TEST_F(CreationTest, AMadeClipKeepsFrameZeroAloneUntilItGoes) {
  // The expected calls show the order of work: frame 0 is read first to find out whether keying is
  // wanted, and a keyed sheet then needs a frame 0 of its own.
  struct {
    const char* what;
    bool clip_given;
    uint8_t alpha;
    std::vector<std::string> calls;
  } const cases[] = {
      {"a clip with its own transparency", true, 128, {"frame 0"}},
      {"an opaque clip, keyed", true, 255, {"frame 0", "ColorKeyMask", "frame 0"}},
      {"the game's font, keyed",
       false,
       255,
       {"load " + Path("game") + "/data/art/font.png", "ImageSource", "frame 0", "ColorKeyMask",
        "frame 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CountingHost host;
    // Gives the loaded font the alpha of the case, as the sheet below covers only a clip given by
    // the script.
    host.image.alpha = c.alpha;
    const SheetShape sheet = Sheet(32, 48, kPixelTypeRgb32, c.alpha);
    auto clip = CreateMovieClip(Arguments(host, "m.cmv", c.clip_given ? &sheet : nullptr), host);
    EXPECT_EQ(host.calls(), c.calls);
    EXPECT_EQ(host.clips_held(), 0) << "the clip kept a tileset clip";
    // One even when keyed: the frame of the unkeyed sheet must be gone, and the keyed one is still
    // needed for drawing.
    EXPECT_EQ(host.frames_held(), 1);
    // Glyphs are a sixteenth of the sheet each way. Width 32 gives 2 pixels, times 3 columns is 6;
    // height 48 gives 3 pixels and the 32-high font image 2, so two rows make 6 or 4.
    EXPECT_EQ(clip->properties().width, 3 * 2);
    EXPECT_EQ(clip->properties().height, 2 * (c.clip_given ? 3 : 2));
    // Dropped while the host is alive, because releasing the frame writes to the host's count.
    clip.reset();
    EXPECT_EQ(host.frames_held(), 0);
  }
}

TEST_F(CreationTest, AHostErrorWhileFrameZeroIsAskedForPassesAsItIs) {
  const SheetShape opaque = Sheet(32, 32, kPixelTypeRgb32, 255);
  // Request 1 is for the script's clip, with one clip and no frame held. Request 2 is for the
  // keyed clip, when two clips and the first frame are held, so unwinding has more to give back.
  for (const int raising_frame : {1, 2}) {
    SCOPED_TRACE(raising_frame == 1 ? "the script's clip" : "the keyed clip");
    CountingHost host;
    host.raising_frame = raising_frame;
    try {
      const auto clip = CreateMovieClip(Arguments(host, "m.cmv", &opaque), host);
      ADD_FAILURE() << "no error";
    } catch (const HostError& error) {
      EXPECT_EQ(std::string(error.what()), "no frame today");
    }
    EXPECT_EQ(host.clips_held(), 0) << "a clip was not given back";
    EXPECT_EQ(host.frames_held(), 0) << "a frame was not given back";
  }
}

// A movie whose bytes were surveyed as they arrived is made, or refused, exactly as the same
// bytes read from the file: the same words, and a movie's own refusal still after the game
// folder's, though the survey met it first.
TEST_F(CreationTest, AMovieSurveyedAsItArrivedIsMadeOrRefusedAsItsFile) {
  // One chunk holds two different frames, and the whole movie below repeats the chunk.
  const mw::Bytes chunk = mw::Chunk(mw::Compress(
      mw::InflatedFrames({mw::UniformFrame(3, 2, 65, 0x1F), mw::UniformFrame(3, 2, 66, 0x2E)})));
  mw::Bytes bad_stream = mw::Compress(mw::Bytes(200, 7));
  // Inverting a byte in the middle damages the stream but keeps its length, so the chunk still
  // ends where it should.
  bad_stream[bad_stream.size() / 2] ^= 0xFF;
  const mw::Bytes header = mw::CmvHeader(10000, 3, 2, 2);
  const mw::Bytes whole = mw::Join({header, chunk, chunk});
  // Three bytes short, so the first chunk is complete and the last one is not.
  const mw::Bytes cut(whole.begin(), whole.end() - 3);
  const struct {
    const char* what;
    mw::Bytes movie;
    const char* game;
  } cases[] = {
      {"a whole movie", whole, "game"},
      {"a cut-off movie", cut, "game"},
      {"a cut-off movie and no game folder", cut, "absent"},
      {"a broken chunk", mw::Join({header, chunk, mw::Chunk(bad_stream), chunk}), "game"},
      {"a broken chunk and no game folder", mw::Join({header, mw::Chunk(bad_stream)}), "absent"},
      {"a wrapped movie and no game folder", mw::Compress(whole), "absent"},
      {"a short header", mw::Bytes(header.begin(), header.begin() + 14), "game"},
  };
  // Turns either result into text, so that the two ways can be compared with one check. Each call
  // has a fresh host, which outlives the clip made in the return expression.
  const auto outcome = [](const std::function<CreationArguments(CountingHost&)>& arguments) {
    CountingHost host;
    try {
      return "made, " +
             std::to_string(CreateMovieClip(arguments(host), host)->properties().num_frames) +
             " frames";
    } catch (const Refusal& refusal) {
      // An explicit string, since both returns must have the same type for the lambda's type to be
      // deduced.
      return std::string(refusal.what());
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("arriving.cmv", c.movie);
    // This way must run first, because the other one deletes the file. Write puts it back for the
    // next case.
    const std::string from_file = outcome([&](CountingHost& host) {
      CreationArguments args = Arguments(host, "arriving.cmv");
      args.game_folder = Path(c.game);
      return args;
    });
    const std::string arrived = outcome([&](CountingHost& host) {
      CreationArguments args = Arguments(host, "arriving.cmv");
      args.game_folder = Path(c.game);
      ArrivedMovie movie;
      // Pieces of three bytes make the survey stop and resume inside headers and chunks. The last
      // piece is clamped: a movie of 14 bytes is seen at lengths 3, 6, 9, 12 and 14.
      for (size_t at = 0; at < c.movie.size(); at += 3) {
        movie.bytes.insert(movie.bytes.end(), c.movie.begin() + at,
                           c.movie.begin() + std::min(c.movie.size(), at + 3));
        // The survey is given everything that has arrived, not just the new piece, and the pointer
        // is taken afresh because the insert may have moved the buffer.
        movie.survey.Advance(movie.bytes.data(), movie.bytes.size());
      }
      args.arrived_movie = std::move(movie);
      // Not read: a file that is not there would be refused first.
      std::filesystem::remove(Path("arriving.cmv"));
      return args;
    });
    EXPECT_EQ(arrived, from_file);
  }
  // Equal outcomes alone could be two identical refusals, so this pins down that a good movie is
  // made and reports its single frame.
  EXPECT_EQ(outcome([&](CountingHost& host) { return Arguments(host, "m.cmv"); }),
            "made, 1 frames");
}

}  // namespace
}  // namespace glyphreel::creationtest
