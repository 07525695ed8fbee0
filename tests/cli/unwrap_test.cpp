#include "movie_tools/unwrap.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_temp_folder.h"
#include "command/refusal_hints.h"
#include "errors/command_errors.h"

namespace glyphreel::cli {
namespace {

using Bytes = std::vector<uint8_t>;

// The default level: the stream begins with the bytes 0x78 0x9C that mark a wrapped movie.
Bytes Deflate(const Bytes& raw) {
  uLongf size = compressBound(raw.size());
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), raw.size(), Z_DEFAULT_COMPRESSION), Z_OK);
  out.resize(size);
  return out;
}

// `raw` as one zlib stream of this level and window (9 to 15 bits).
Bytes DeflateWith(const Bytes& raw, int level, int window_bits) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, raw.size()));
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// A plain movie-like payload: a CCMV header for 2 frames of 3 x 2 cells and its cells.
Bytes Payload() {
  Bytes bytes = {2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
  for (int i = 0; i < 2 * 6 * 4; ++i) bytes.push_back(static_cast<uint8_t>(i * 13));
  return bytes;
}

class Unwrap : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_.Path(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static bool Exists(const std::string& path) { return std::ifstream(path).good(); }

  // The message of the failure, having checked that no output was left behind.
  std::string Refusal(const Bytes& input, uint64_t limit = kMaxUnwrappedBytes) {
    const std::string in = Write("in.ccmv", input), out = folder_.Path("out.ccmv");
    try {
      UnwrapMovie(
          in, out, [] { return false; }, limit);
    } catch (const CommandError& error) {
      EXPECT_FALSE(Exists(out)) << "the partial output was left";
      EXPECT_FALSE(Exists(out + ".partial"));
      return error.what();
    }
    ADD_FAILURE() << "not refused";
    return "";
  }

  TempFolder folder_;
};

TEST_F(Unwrap, GivesBackThePlainMovieInside) {
  const Bytes payload = Payload();
  const std::string in = Write("in.ccmv", Deflate(payload)), out = folder_.Path("out.ccmv");
  const UnwrapResult result = UnwrapMovie(in, out, [] { return false; });
  EXPECT_EQ(Read(out), payload);
  EXPECT_EQ(result.output_bytes, payload.size());
  EXPECT_EQ(result.ignored_trailing_bytes, 0u);
}

// More than one buffer of output, and bytes after the stream that are reported and dropped.
TEST_F(Unwrap, HandlesLargeMoviesAndTrailingBytes) {
  Bytes payload(3 * 1024 * 1024);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i % 251 ^ i >> 12);
  Bytes wrapped = Deflate(payload);
  wrapped.insert(wrapped.end(), {1, 2, 3, 4, 5});
  const std::string in = Write("in.ccmv", wrapped), out = folder_.Path("out.ccmv");
  const UnwrapResult result = UnwrapMovie(in, out, [] { return false; });
  EXPECT_EQ(Read(out), payload);
  EXPECT_EQ(result.ignored_trailing_bytes, 5u);
}

TEST_F(Unwrap, RefusesWhatItCannotUnwrapAndLeavesNothing) {
  const Bytes wrapped = Deflate(Payload());
  Bytes cut(wrapped.begin(), wrapped.end() - 6);
  Bytes damaged = wrapped;
  damaged[damaged.size() - 1] ^= 0xFF;  // the Adler-32 check
  const Bytes plain_cmv = {0x10, 0x27, 0, 0, 80, 0, 0, 0, 25, 0, 0, 0, 2, 0, 0, 0};
  const Bytes other_level_stub = {0x78, 0xDA, 1, 2, 3};
  const Bytes needs_dictionary = {0x78, 0xBB, 0, 0, 0, 1};

  EXPECT_NE(Refusal(plain_cmv).find("is not a zlib-wrapped movie"), std::string::npos);
  EXPECT_NE(Refusal({0x78, 0xDB, 1, 2, 3}).find("is not a zlib-wrapped movie"), std::string::npos);
  EXPECT_NE(Refusal({0x88, 0x98, 1, 2, 3}).find("is not a zlib-wrapped movie"), std::string::npos);
  EXPECT_NE(Refusal(other_level_stub).find("cut off"), std::string::npos);
  EXPECT_NE(Refusal(needs_dictionary).find("needs a preset dictionary"), std::string::npos);
  EXPECT_NE(Refusal({0x78}).find("is not a zlib-wrapped movie"), std::string::npos);
  EXPECT_NE(Refusal({}).find("is not a zlib-wrapped movie"), std::string::npos);
  EXPECT_NE(Refusal(cut).find("cut off"), std::string::npos);
  EXPECT_NE(Refusal(damaged).find("is damaged"), std::string::npos);
}

// Every level's and window's header: 0x78 0x01, 0x5E, 0x9C and 0xDA, and 0x08 to 0x68 first.
TEST_F(Unwrap, TakesAMovieWrappedAtAnyLevelAndWindow) {
  const Bytes payload = Payload();
  for (int window_bits = 9; window_bits <= 15; ++window_bits) {
    for (int level = 0; level <= 9; ++level) {
      SCOPED_TRACE("level " + std::to_string(level) + ", window " + std::to_string(window_bits));
      const Bytes wrapped = DeflateWith(payload, level, window_bits);
      EXPECT_TRUE(IsZlibHeader(wrapped[0], wrapped[1]));
      EXPECT_TRUE(LooksZlibWrapped(wrapped.data(), wrapped.size()));
      const std::string in = Write("in.ccmv", wrapped), out = folder_.Path("out.ccmv");
      UnwrapMovie(in, out, [] { return false; });
      EXPECT_EQ(Read(out), payload);
    }
  }
}

// The command's words below the plug-in's refusal of a wrapped movie name unwrap at every level;
// a plain CCMV that happens to begin with a zlib header (376 frames: 0x78 0x01) gets repair's.
TEST_F(Unwrap, TheRefusalOfAWrappedMovieNamesUnwrapAtEveryLevel) {
  const std::string plug_in_refusal = "Glyphreel: the CCMV movie is cut off: ...";
  for (int level : {1, 3, 9}) {
    SCOPED_TRACE(level);
    const std::string in = Write("wrapped.ccmv", DeflateWith(Payload(), level, 15));
    EXPECT_NE(MovieHint(plug_in_refusal, in).find("'glyphreel unwrap "), std::string::npos);
    EXPECT_NE(MovieHint("Glyphreel: the movie's frame size of 1 column by 0 rows is invalid", in)
                  .find("'glyphreel unwrap "),
              std::string::npos);
    // A refusal of something else says nothing of the movie.
    EXPECT_EQ(MovieHint("Glyphreel: Invalid 'DFdir'!", in), "");
  }
  Bytes plain = {0x78, 0x01, 0, 0, 80, 0, 0, 0, 25, 0, 0, 0, 1, 2, 3, 4};
  EXPECT_FALSE(LooksZlibWrapped(plain.data(), plain.size()));
  const std::string in = Write("plain.ccmv", plain);
  EXPECT_NE(MovieHint(plug_in_refusal, in).find("'glyphreel repair "), std::string::npos);
}

// A failure leaves an output that was there before as it was, and no .partial beside it.
TEST_F(Unwrap, AFailureLeavesAnEarlierOutputAlone) {
  const Bytes wrapped = Deflate(Payload());
  const std::string in = Write("in.ccmv", Bytes(wrapped.begin(), wrapped.end() - 3));
  const std::string out = Write("out.ccmv", {'o', 'l', 'd'});
  EXPECT_THROW(UnwrapMovie(in, out, [] { return false; }), CommandError);
  EXPECT_EQ(Read(out), Bytes({'o', 'l', 'd'}));
  EXPECT_FALSE(Exists(out + ".partial"));
}

// A small file that inflates without end is stopped at the limit, and its output removed.
TEST_F(Unwrap, StopsAZlibBombAtTheLimit) {
  const Bytes zeros(8 * 1024 * 1024, 0);
  const std::string message = Refusal(Deflate(zeros), 1024 * 1024);
  EXPECT_NE(message.find("unpacks to more than 1048576 bytes"), std::string::npos) << message;
}

TEST_F(Unwrap, RefusesToWriteOverItsInput) {
  const std::string in = Write("in.ccmv", Deflate(Payload()));
  EXPECT_THROW(UnwrapMovie(in, in, [] { return false; }), CommandError);
  EXPECT_EQ(Read(in), Deflate(Payload()));
}

TEST_F(Unwrap, AnInterruptedUnwrapLeavesNothing) {
  const std::string in = Write("in.ccmv", Deflate(Payload())), out = folder_.Path("out.ccmv");
  EXPECT_THROW(UnwrapMovie(in, out, [] { return true; }), Interrupted);
  EXPECT_FALSE(Exists(out));
}

TEST_F(Unwrap, SaysWhenTheInputIsMissing) {
  EXPECT_THROW(UnwrapMovie(folder_.Path("none.ccmv"), folder_.Path("out"), [] { return false; }),
               CommandError);
}

}  // namespace
}  // namespace glyphreel::cli
