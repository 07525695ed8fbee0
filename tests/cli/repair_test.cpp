// glyphreel repair end to end: what it keeps of a cut-off or damaged movie is exactly the
// uncut movie's frames, as the plug-in draws them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "command_fixture.h"

namespace glyphreel::cli {
namespace {

// The fixture movie: a header of 16 bytes, a chunk of 5 frames and a chunk of 7.
constexpr size_t kHeaderBytes = 16;
constexpr int kFirstChunkFrames = 5;
constexpr size_t kFrameBytes = 2 * kColumns * kRows;

class Repair : public Command {
 protected:
  // The --framemd5 lines "frame N digest", one per frame, of a movie.
  std::vector<std::string> Digests(const std::string& movie) {
    const CommandResult result =
        RunGlyphreel({"render", movie, "--tileset", tileset_, "--colors", colors_, "--framemd5"});
    EXPECT_SUCCESS(result);
    std::vector<std::string> lines;
    std::istringstream text(result.out);
    for (std::string line; std::getline(text, line);) {
      if (line.rfind("frame ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  std::string WriteBytes(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.Path(name);
    mw::WriteFile(path, mw::Bytes(bytes.begin(), bytes.end()));
    return path;
  }
};

// Whole frames in the inflated prefix of a cut zlib stream: what a repair can promise.
size_t WholeFramesIn(const std::string& stream) {
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::vector<uint8_t> out(1 << 20);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_SYNC_FLUSH);
  const size_t made = out.size() - z.avail_out;
  inflateEnd(&z);
  return made / kFrameBytes;
}

// `movie` wrapped whole in one zlib stream of this level.
std::string Wrapped(const std::string& movie, int level) {
  uLongf size = compressBound(movie.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(movie.data()), movie.size(), level);
  out.resize(size);
  return out;
}

// Every version's header, a sound section included, comes through as it was.
TEST_F(Repair, AMovieCutInsideItsLastChunkKeepsEveryWholeFrame) {
  mw::CmvOptions with_sounds;
  with_sounds.version = 10001;
  with_sounds.sound_count = 2;
  with_sounds.delay = 4;
  with_sounds.frames_per_chunk = {kFirstChunkFrames, kFrames - kFirstChunkFrames};
  const std::string sounds = folder_.Path("sounds.cmv");
  mw::WriteFile(sounds,
                mw::WriteCmv(kColumns, kRows, TestFrames(kColumns, kRows, kFrames), with_sounds));
  const struct {
    std::string movie;
    size_t header_bytes;
  } kMovies[] = {{movie_, kHeaderBytes}, {sounds, 20 + 2 * 50 + 200 * 16 * 4}};
  for (const auto& movie : kMovies) {
    SCOPED_TRACE(movie.movie);
    const std::string whole = ReadFile(movie.movie);
    const std::vector<std::string> uncut = Digests(movie.movie);
    ASSERT_EQ(uncut.size(), size_t{kFrames});
    size_t first_length = 0;
    for (int i = 3; i >= 0; --i) {
      first_length = first_length * 256 + uint8_t(whole[movie.header_bytes + i]);
    }
    const size_t last_chunk = movie.header_bytes + 4 + first_length;
    const size_t last_stream = last_chunk + 4;
    const struct {
      const char* what;
      size_t size;
    } kCuts[] = {
        {"one byte short", whole.size() - 1},
        {"half of the last chunk", (last_stream + whole.size()) / 2},
        {"just after the last chunk's length", last_stream},
        {"inside the last chunk's length", last_chunk + 2},
    };
    for (const auto& cut : kCuts) {
      SCOPED_TRACE(cut.what);
      const std::string in = WriteBytes("cut.cmv", whole.substr(0, cut.size));
      const std::string out = folder_.Path("repaired.cmv");
      std::filesystem::remove(out);
      const CommandResult result = RunGlyphreel({"repair", in, out});
      EXPECT_SUCCESS(result);
      const size_t kept =
          kFirstChunkFrames +
          (cut.size > last_stream ? WholeFramesIn(whole.substr(last_stream, cut.size - last_stream))
                                  : 0);
      EXPECT_NE(result.out.find("kept " + std::to_string(kept) + " frames"), std::string::npos)
          << result.out;
      EXPECT_NE(result.out.find("dropped: "), std::string::npos) << result.out;
      EXPECT_EQ(ReadFile(out).substr(0, movie.header_bytes), whole.substr(0, movie.header_bytes));
      const std::vector<std::string> repaired = Digests(out);
      EXPECT_EQ(repaired, std::vector<std::string>(uncut.begin(), uncut.begin() + kept));
    }
  }
}

TEST_F(Repair, AnIntactMovieIsCopiedUnchanged) {
  const std::string ccmv = folder_.Path("movie.ccmv");
  mw::WriteFile(ccmv, mw::WriteCcmv(kColumns, kRows, TestFrames(kColumns, kRows, 3)));
  for (const std::string& in : {movie_, ccmv}) {
    SCOPED_TRACE(in);
    const std::string out = folder_.Path("copy" + std::filesystem::path(in).extension().string());
    const CommandResult result = RunGlyphreel({"repair", in, out});
    EXPECT_SUCCESS(result);
    EXPECT_NE(result.out.find("is intact"), std::string::npos) << result.out;
    EXPECT_TRUE(ReadFile(out) == ReadFile(in));
  }
}

TEST_F(Repair, ACutCcmvKeepsItsWholeFramesAndCountsThem) {
  const std::string ccmv = folder_.Path("movie.ccmv");
  mw::WriteFile(ccmv, mw::WriteCcmv(kColumns, kRows, TestFrames(kColumns, kRows, 5)));
  const std::vector<std::string> uncut = Digests(ccmv);
  const std::string whole = ReadFile(ccmv);
  const std::string in = WriteBytes("cut.ccmv", whole.substr(0, whole.size() - 7));
  const std::string out = folder_.Path("repaired.ccmv");
  const CommandResult result = RunGlyphreel({"repair", in, out});
  EXPECT_SUCCESS(result);
  EXPECT_NE(result.out.find("kept 4 frames"), std::string::npos) << result.out;
  EXPECT_EQ(Digests(out), std::vector<std::string>(uncut.begin(), uncut.begin() + 4));
}

// A damaged chunk inside the movie costs only its own frames after the damage.
TEST_F(Repair, ADamagedChunkKeepsTheChunksAfterIt) {
  const std::vector<std::string> uncut = Digests(movie_);
  std::string damaged = ReadFile(movie_);
  for (size_t i = kHeaderBytes + 6; i < kHeaderBytes + 12; ++i) damaged[i] = '\xFF';
  const std::string in = WriteBytes("damaged.cmv", damaged);
  const CommandResult refused =
      RunGlyphreel({"render", in, "--tileset", tileset_, "--colors", colors_, "--framemd5"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("\nglyphreel: 'glyphreel repair "), std::string::npos) << refused.err;

  const std::string out = folder_.Path("repaired.cmv");
  const CommandResult result = RunGlyphreel({"repair", in, out});
  EXPECT_SUCCESS(result);
  EXPECT_NE(result.out.find("is damaged"), std::string::npos) << result.out;
  const std::vector<std::string> repaired = Digests(out);
  ASSERT_GE(repaired.size(), size_t{kFrames - kFirstChunkFrames});
  // The second chunk's frames come out as they were, now counted from where the first one ends.
  const size_t lost = uncut.size() - repaired.size();
  for (size_t n = kFirstChunkFrames; n < uncut.size(); ++n) {
    EXPECT_EQ(repaired[n - lost].substr(repaired[n - lost].find(' ', 6)),
              uncut[n].substr(uncut[n].find(' ', 6)));
  }
}

TEST_F(Repair, RefusesWhatItCannotHelpWithAndLeavesNothing) {
  const std::string whole = ReadFile(movie_);
  const std::string out = folder_.Path("out.cmv");
  const struct {
    const char* what;
    std::string input;
    const char* message;
  } kCases[] = {
      {"no whole frame", whole.substr(0, kHeaderBytes + 9), "holds no whole frame"},
      {"zlib-wrapped", "\x78\x9C" + whole, "'glyphreel unwrap'"},
      {"zlib-wrapped at the best level", Wrapped(whole, Z_BEST_COMPRESSION), "'glyphreel unwrap'"},
      {"zlib-wrapped at the fastest level", Wrapped(whole, Z_BEST_SPEED), "'glyphreel unwrap'"},
      {"no movie", std::string(5, 'x'), "Glyphreel: the movie file is too short"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const CommandResult result = RunGlyphreel({"repair", WriteBytes("in.cmv", c.input), out});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(Exists(out + ".partial"));
  }
  const CommandResult itself = RunGlyphreel({"repair", "-y", movie_, movie_});
  EXPECT_EQ(itself.exit_code, 1);
  EXPECT_NE(itself.err.find("repair writes a new file"), std::string::npos) << itself.err;
  EXPECT_TRUE(ReadFile(movie_) == whole);
}

// What `info` says of a movie: its "frames" line's count, or -1 when it refuses it.
int64_t InfoFrames(const std::string& movie) {
  const CommandResult result = RunGlyphreel({"info", movie});
  const size_t line = result.out.find("\nframes");
  if (result.exit_code != 0 || line == std::string::npos) return -1;
  return std::stoll(result.out.substr(result.out.find_first_not_of(' ', line + 7)));
}

// A cut CCMV's new frame count is its first word, and 10000, 10001 and 10005 would make the file
// a CMV, as a count whose low 16 bits are 40056 would make it zlib-wrapped: the count drops to
// the next one below that still reads as a CCMV.
TEST_F(Repair, ACutCcmvNeverGetsACountThatReadsAsAnotherKind) {
  const struct {
    int32_t whole;  // whole frames in the cut file
    int32_t kept;
    const char* misread;
  } kCases[] = {
      {10000, 9999, "a CMV of version 10000"},
      {10001, 9999, "a CMV of version 10001"},
      {10005, 10004, "a CMV of version 10005"},
      {40056, 40055, "a zlib-wrapped movie"},
      {10002, 10002, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.whole);
    // Frames of one cell, four bytes each, and half a frame after the last whole one.
    std::vector<mw::CcmvCell> cells(static_cast<size_t>(c.whole));
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = {uint8_t(i), uint8_t(i % 8), 0, 0};
    mw::Bytes bytes = mw::WriteCcmvCells(c.whole + 2, 1, 1, cells);
    bytes.insert(bytes.end(), {7, 7});
    const std::string in = folder_.Path("cut.ccmv");
    const std::string out = folder_.Path("repaired.ccmv");
    const std::string again = folder_.Path("again.ccmv");
    mw::WriteFile(in, bytes);
    std::filesystem::remove(out);
    std::filesystem::remove(again);
    const CommandResult result = RunGlyphreel({"repair", in, out});
    EXPECT_SUCCESS(result);
    EXPECT_NE(result.out.find("kept " + std::to_string(c.kept) + " frames"), std::string::npos)
        << result.out;
    if (c.misread) {
      EXPECT_NE(result.out.find(c.misread), std::string::npos) << result.out;
    }
    const std::string repaired = ReadFile(out);
    EXPECT_EQ(repaired.size(), 12 + 4 * size_t(c.kept));
    EXPECT_EQ(repaired.substr(4), std::string(bytes.begin() + 4, bytes.begin() + 12 + 4 * c.kept));
    EXPECT_EQ(InfoFrames(out), c.kept);
    const CommandResult second = RunGlyphreel({"repair", out, again});
    EXPECT_NE(second.out.find("is intact"), std::string::npos) << second.out;
    EXPECT_TRUE(ReadFile(again) == repaired);
  }
}

// A version-10001 movie that ends before its first chunk is a movie of no frames to the
// plug-in, which never reads the sound section, and to info: repair takes it as intact too.
TEST_F(Repair, AMovieEndingInItsSoundSectionIsIntactWithNoFrames) {
  const mw::Bytes header = mw::CmvHeader(10001, kColumns, kRows, 4, 2);
  for (const size_t size : {size_t{20}, size_t{500}, header.size() - 1, header.size()}) {
    SCOPED_TRACE(size);
    const std::string in = folder_.Path("sounds.cmv");
    const std::string out = folder_.Path("repaired.cmv");
    mw::WriteFile(in, mw::Bytes(header.begin(), header.begin() + static_cast<ptrdiff_t>(size)));
    std::filesystem::remove(out);
    EXPECT_EQ(InfoFrames(in), 0);
    const CommandResult result = RunGlyphreel({"repair", in, out});
    EXPECT_SUCCESS(result);
    EXPECT_NE(result.out.find("is intact: copied with all 0 frames"), std::string::npos)
        << result.out;
    EXPECT_TRUE(ReadFile(out) == ReadFile(in));
  }
}

// 17 chunks of 2^27 one-cell frames (256 MiB of zeros each, a 4.4 MB file) make more frames than
// a signed 32-bit count holds: the plug-in refuses the movie, so it is not intact, and the
// repaired one holds exactly as many frames as the plug-in reads.
TEST_F(Repair, AMovieOverThePluginsFrameLimitKeepsTheFramesItReads) {
  constexpr uint64_t kChunkFrames = uint64_t{1} << 27;
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, Z_BEST_SPEED), Z_OK);
  const std::vector<uint8_t> zeros(1 << 20, 0);
  mw::Bytes stream;
  std::vector<uint8_t> buffer(1 << 20);
  for (uint64_t given = 0; given < 2 * kChunkFrames; given += zeros.size()) {
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    const int flush = given + zeros.size() == 2 * kChunkFrames ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      stream.insert(stream.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  mw::Bytes movie = mw::CmvHeader(10000, 1, 1, 2);
  for (int i = 0; i < 17; ++i) mw::Append(movie, mw::Chunk(stream));
  const std::string in = folder_.Path("many.cmv");
  const std::string out = folder_.Path("repaired.cmv");
  mw::WriteFile(in, movie);
  EXPECT_EQ(InfoFrames(in), -1);

  const CommandResult result = RunGlyphreel({"repair", in, out});
  EXPECT_SUCCESS(result);
  EXPECT_EQ(result.out.find("is intact"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("kept 2147483647 frames"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("more frames than the plug-in reads"), std::string::npos) << result.out;
  EXPECT_EQ(InfoFrames(out), 2147483647);
  // The first 15 chunks come through as they were.
  const size_t copied = 16 + 15 * (4 + stream.size());
  EXPECT_TRUE(ReadFile(out).substr(0, copied) ==
              std::string(movie.begin(), movie.begin() + copied));
}

TEST_F(Repair, AnExistingOutputIsReplacedOnlyWithYes) {
  const std::string out = folder_.Path("out.cmv");
  mw::WriteFile(out, {'o', 'l', 'd'});
  const CommandResult kept = RunGlyphreel({"repair", movie_, out});
  EXPECT_EQ(kept.exit_code, 1);
  EXPECT_NE(kept.err.find("exists: give -y to replace it"), std::string::npos) << kept.err;
  EXPECT_EQ(ReadFile(out), "old");
  EXPECT_SUCCESS(RunGlyphreel({"repair", "-y", movie_, out}));
  EXPECT_TRUE(ReadFile(out) == ReadFile(movie_));
}

}  // namespace
}  // namespace glyphreel::cli
