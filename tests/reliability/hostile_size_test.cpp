// Hostile sizes: movies that claim or inflate to far more than memory holds. Each ends in a
// "Glyphreel: " refusal or a correct clip, never a crash, and a refusal leaves the heap as it
// found it. Out of memory is made real with a capped address space in a forked child, which
// the sanitizers' own huge reservations rule out: their builds run only the claims that must be
// refused before anything is allocated.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host_with_plugin.h"
#include "movie_writer.h"
#include "sanitized_build.h"
#include "scratch_name.h"
#include "test_files.h"

namespace glyphreel::reliability {
namespace {

namespace mw = moviewriter;

constexpr size_t kMiB = size_t{1} << 20;

// One zlib stream of `mib` MiB of zeros, made without compressing them all: after the first
// segment, every MiB of zeros flushed to a byte boundary deflates to the same bytes, so the
// stream is its header, two segments made by zlib, that second segment repeated, the end
// block and the check value of so many zeros.
mw::Bytes ZeroBomb(size_t mib) {
  z_stream s{};
  EXPECT_EQ(deflateInit(&s, Z_BEST_COMPRESSION), Z_OK);
  const std::vector<uint8_t> zeros(kMiB, 0);
  auto segment = [&](int flush, size_t size) {
    std::vector<uint8_t> out(deflateBound(&s, uLong(size)) + 64);
    s.next_in = const_cast<Bytef*>(zeros.data());
    s.avail_in = uInt(size);
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    EXPECT_NE(deflate(&s, flush), Z_STREAM_ERROR);
    out.resize(out.size() - s.avail_out);
    return out;
  };
  mw::Bytes stream = segment(Z_SYNC_FLUSH, kMiB);  // the zlib header and the first MiB
  const mw::Bytes second = segment(Z_SYNC_FLUSH, kMiB);
  const mw::Bytes third = segment(Z_SYNC_FLUSH, kMiB);
  EXPECT_EQ(second, third) << "flushed segments of zeros no longer repeat";
  for (size_t i = 1; i < mib; ++i) mw::Append(stream, second);
  mw::Bytes end = segment(Z_FINISH, 0);
  deflateEnd(&s);
  end.resize(end.size() - 4);  // zlib's check value covers only the zeros it saw
  mw::Append(stream, end);
  const uint32_t adler = 1u | uint32_t((uint64_t{mib} * kMiB) % 65521) << 16;
  mw::Append(stream,
             {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
  return stream;
}

// What a child process with a capped address space reports, and how it ended.
struct ChildOutcome {
  bool exited = false;  // not killed by a signal
  int status = -1;
  std::string report;
};

long VirtualKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  }
  return -1;
}

// Runs `body` in a child allowed `headroom` bytes of address space beyond what it starts with.
ChildOutcome RunCapped(size_t headroom, const std::function<std::string()>& body) {
  int pipe_ends[2];
  EXPECT_EQ(pipe(pipe_ends), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const rlim_t cap = rlim_t(VirtualKib()) * 1024 + headroom;
    const rlimit limit{cap, cap};
    std::string report = setrlimit(RLIMIT_AS, &limit) == 0 ? "" : "setrlimit failed";
    try {
      if (report.empty()) report = body();
    } catch (...) {
      report = "an exception escaped the call";
    }
    (void)!write(pipe_ends[1], report.data(), report.size());
    _exit(0);
  }
  close(pipe_ends[1]);
  ChildOutcome outcome;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    outcome.report.append(buffer, size_t(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct HostileCase {
  const char* what;
  std::function<mw::Bytes()> movie;
  std::string outcome_start;  // the refusal's start, or "clip" for a clip that draws
};

class HostileSizes : public plugintest::PluginSession {
 protected:
  HostileSizes() : folder_(ScratchNameForThisCase("hostile")) {}

  void SetUp() override {
    PluginSession::SetUp();
    plugintest::WriteText(folder_.File("colors.txt"),
                          plugintest::ColorsText(plugintest::TestPalette()));
    tileset_ = Rgb32Clip(plugintest::GlyphSheet(1, 1));
    good_movie_ = folder_.File("good.cmv");
    mw::WriteFile(good_movie_, mw::WriteCmv(80, 25, {mw::UniformFrame(80, 25, 65, 7)}));
  }

  // "clip" when the call gives a clip whose last frame draws, else the host's error.
  std::string Outcome(const std::string& movie) {
    try {
      const PClip clip = Glyphreel({movie.c_str(),
                                    folder_.path().c_str(),
                                    tileset_,
                                    {"colors", folder_.File("colors.txt").c_str()}})
                             .AsClip();
      if (!clip) return "no clip";
      return clip->GetFrame(clip->GetVideoInfo().num_frames - 1, &env_) ? "clip" : "no frame";
    } catch (const AvisynthError& error) {
      return error.msg;
    }
  }

  // The outcome, then how much more heap is in use after the call than before it (a warm-up
  // call first, so that what the host keeps for good is not counted), then whether an ordinary
  // movie still plays.
  std::string OutcomeAndHeap(const std::string& movie) {
    Outcome(movie);
    const size_t before = HeapInUse();
    const std::string outcome = Outcome(movie);
    const long grown = long(HeapInUse()) - long(before);
    return outcome + "|" + std::to_string(grown) + "|" + Outcome(good_movie_);
  }

  void Expect(const HostileCase& c, size_t headroom) {
    SCOPED_TRACE(c.what);
    const std::string path = folder_.File("hostile.cmv");
    mw::WriteFile(path, c.movie());
    ExpectOutcome(path, c.outcome_start, headroom);
  }

  void ExpectOutcome(const std::string& path, const std::string& start, size_t headroom) {
    const ChildOutcome child = RunCapped(headroom, [&] { return OutcomeAndHeap(path); });
    ASSERT_TRUE(child.exited) << "killed by signal " << child.status;
    const size_t bar = child.report.find('|');
    const size_t second_bar = child.report.rfind('|');
    ASSERT_NE(bar, second_bar) << child.report;
    const std::string outcome = child.report.substr(0, bar);
    EXPECT_EQ(outcome.rfind(start, 0), 0u) << outcome;
    // The host keeps each error's text for good; a few KiB more is that, not a leak.
    EXPECT_LE(std::stol(child.report.substr(bar + 1)), 4096) << "bytes of heap kept";
    EXPECT_EQ(child.report.substr(second_bar + 1), "clip") << "an ordinary movie after it";
  }

  plugintest::ScratchFolder folder_;
  PClip tileset_;
  std::string good_movie_;
};

// Claims that are refused from the header or the file size, before anything is allocated: a
// tight cap of 64 MiB shows that no allocation is even tried.
std::vector<HostileCase> ClaimCases() {
  return {
      {"a CCMV of 2^31 - 1 frames",
       [] {
         return mw::Words({0x7FFFFFFF, 1, 1});
       },
       "Glyphreel: the CCMV movie is too large"},
      {"a CCMV of 2^31 - 1 frames of 2^31 - 1 cells",
       [] {
         return mw::Words({0x7FFFFFFF, 0x7FFFFFFF, 1});
       },
       "Glyphreel: the CCMV movie is too large"},
      {"a CCMV of 100 million frames in 16 bytes",
       [] {
         return mw::Words({100000000, 1, 1, 0});
       },
       "Glyphreel: the CCMV movie is cut off"},
      {"a CMV whose sound section ends 200 GB after the file",
       [] {
         return mw::Words({10001, 80, 25, 1, 0xFFFFFFFF});
       },
       "clip"},
      {"a chunk claiming 4 GB",
       [] {
         return mw::Join({mw::CmvHeader(10000, 80, 25, 1), mw::Words({0xFFFFFFFF, 0x9C78})});
       },
       "Glyphreel: the CMV movie is cut off"},
  };
}

// Inflation and frame completion beyond any cap.
std::vector<HostileCase> BombCases() {
  return {
      // Four times the cap is as far beyond it as any more: every MiB of it is inflated, twice
      // a case, only to be measured.
      {"one chunk inflating to 1 GiB",
       [] {
         return mw::Join({mw::CmvHeader(10000, 80, 25, 1), mw::Chunk(ZeroBomb(1024))});
       },
       "Glyphreel: out of memory"},
      // Twice the address space in frames, yet a clip holds them compressed and inflates a few
      // chunks at a time. More chunks would prove no more and only cost inflating time.
      {"8 chunks inflating to 64 MiB each",
       [] {
         const mw::Bytes chunk = mw::Chunk(ZeroBomb(64));
         mw::Bytes movie = mw::CmvHeader(10000, 80, 25, 1);
         for (int i = 0; i < 8; ++i) mw::Append(movie, chunk);
         return movie;
       },
       "clip"},
      {"a 40-byte movie of 20000 x 20000 cells, its frame completed with zeros",
       [] {
         return mw::Join({mw::CmvHeader(10000, 20000, 20000, 1), mw::Chunk(mw::Compress({1}))});
       },
       "Glyphreel: out of memory"},
  };
}

TEST_F(HostileSizes, HugeClaimsAreRefusedBeforeAnythingIsAllocated) {
  for (const HostileCase& c : ClaimCases()) {
    if (kSanitized) {
      SCOPED_TRACE(c.what);
      const std::string path = folder_.File("hostile.cmv");
      mw::WriteFile(path, c.movie());
      EXPECT_EQ(Outcome(path).rfind(c.outcome_start, 0), 0u) << Outcome(path);
    } else {
      Expect(c, 64 * kMiB);
    }
  }
}

TEST_F(HostileSizes, MoviesInflatingBeyondMemoryEndInARefusal) {
  if (kSanitized) GTEST_SKIP() << "needs a capped address space, which the sanitizers rule out";
  for (const HostileCase& c : BombCases()) Expect(c, 256 * kMiB);
}

TEST_F(HostileSizes, AMovieFileLargerThanMemoryIsRefusedAsItIsRead) {
  if (kSanitized) GTEST_SKIP() << "needs a capped address space, which the sanitizers rule out";
  const std::string path = folder_.File("large.cmv");
  mw::WriteFile(path, {});
  ASSERT_EQ(truncate(path.c_str(), off_t{768} * kMiB), 0);  // sparse: no disk is used
  ExpectOutcome(path, "Glyphreel: not enough memory to read the", 256 * kMiB);
}

}  // namespace
}  // namespace glyphreel::reliability
