#include "unwrap.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_temp_folder.h"
#include "ordered_pipeline.h"
#include "usage_error.h"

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
  const Bytes other_zlib_header = {0x78, 0xDA, 1, 2, 3};

  EXPECT_NE(Refusal(plain_cmv).find("is not a zlib-wrapped movie"), std::string::npos);
  EXPECT_NE(Refusal(other_zlib_header).find("is not a zlib-wrapped movie"), std::string::npos);
  EXPECT_NE(Refusal({0x78}).find("is not a zlib-wrapped movie"), std::string::npos);
  EXPECT_NE(Refusal({}).find("is not a zlib-wrapped movie"), std::string::npos);
  EXPECT_NE(Refusal(cut).find("cut off"), std::string::npos);
  EXPECT_NE(Refusal(damaged).find("is damaged"), std::string::npos);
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
