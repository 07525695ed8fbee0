// `glyphreel unwrap` on any bytes, against zlib's own inflation of them held in memory. It takes
// exactly the files that begin with a zlib header and whose stream ends within the limit, and
// writes exactly the stream's inflation; any failure leaves neither an output nor its .partial,
// and an output that was there before stays as it was. The command's look at a file's start
// (which makes its refusal name unwrap) is run on the same bytes.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "movie_tools/unwrap.h"
#include "scratch_folder.h"
#include "tool_failure.h"

namespace {

constexpr uint64_t kLimit = 1 << 20;  // small, so that a bomb stops soon

struct Expected {
  bool ok = false;
  std::vector<uint8_t> bytes;
  uint64_t trailing = 0;
};

// The whole input through one inflate stream, output growing as it is needed.
Expected Inflation(const uint8_t* data, size_t size) {
  Expected expected;
  if (size < 2 || !glyphreel::IsZlibHeader(data[0], data[1])) return expected;
  z_stream z{};
  FUZZ_CHECK(inflateInit(&z) == Z_OK, "inflateInit");
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  std::vector<uint8_t> buffer(64 * 1024);
  int status = Z_OK;
  while (status == Z_OK && expected.bytes.size() <= kLimit) {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&z, Z_NO_FLUSH);
    expected.bytes.insert(expected.bytes.end(), buffer.data(),
                          buffer.data() + (buffer.size() - z.avail_out));
    if (status == Z_OK && z.avail_in == 0 && z.avail_out > 0) break;  // input used up
  }
  expected.ok = status == Z_STREAM_END && expected.bytes.size() <= kLimit;
  expected.trailing = z.avail_in;
  inflateEnd(&z);
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)glyphreel::LooksZlibWrapped(data, size);
  const std::string& folder = glyphreel::fuzz::ScratchFolder();
  const std::string in = folder + "/in.ccmv", out = folder + "/out.ccmv";
  glyphreel::fuzz::WriteBytes(in, data, size);
  // Half the runs find an earlier output in the way, as after -y.
  const bool earlier = size % 2 == 1;
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  std::remove(out.c_str());
  if (earlier) glyphreel::fuzz::WriteBytes(out, old.data(), old.size());

  const Expected expected = Inflation(data, size);
  try {
    const glyphreel::UnwrapResult result = glyphreel::UnwrapMovie(
        in, out, [] { return false; }, kLimit);
    FUZZ_CHECK(expected.ok, "unwrapped what zlib does not inflate whole");
    FUZZ_CHECK(glyphreel::fuzz::ReadBytes(out) == expected.bytes, "not the stream's inflation");
    FUZZ_CHECK(result.output_bytes == expected.bytes.size() && result.input_bytes == size &&
                   result.ignored_trailing_bytes == expected.trailing,
               "the counts of the result");
  } catch (const glyphreel::ToolFailure& error) {
    FUZZ_CHECK(!expected.ok, std::string("refused a whole stream: ") + error.what());
    FUZZ_CHECK(earlier ? glyphreel::fuzz::ReadBytes(out) == old : !glyphreel::fuzz::Exists(out),
               "the output changed after a failure");
  }
  FUZZ_CHECK(!glyphreel::fuzz::Exists(out + ".partial"), ".partial left");
  return 0;
}
