// `glyphreel repair` on any bytes. Its promises, each checked: what it writes opens with the
// plug-in's own movie code with exactly the frame count it reports; repairing that again finds it
// intact and gives the same bytes; a movie the plug-in reads as it stands is copied byte for byte
// and called intact, and one it refuses is never called intact; a refusal leaves neither the
// output nor its .partial; every message is a user message.
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_movie_limits.h"
#include "movie_tools/movie_repair.h"
#include "movies/movie_info.h"
#include "refusal.h"
#include "scratch_folder.h"
#include "tool_failure.h"

namespace {

using glyphreel::RepairMovie;
using glyphreel::RepairReport;
using glyphreel::fuzz::Exists;
using glyphreel::fuzz::StartsWith;

// The plug-in's frame count of a movie, or -1 when it refuses it.
int64_t PluginFrames(const std::vector<uint8_t>& movie, std::string* refusal = nullptr) {
  try {
    return glyphreel::cli::SummarizeMovie(movie.data(), movie.size()).frames;
  } catch (const glyphreel::Refusal& error) {
    if (refusal) *refusal = error.what();
    return -1;
  }
}

bool NoOutputLeft(const std::string& out) { return !Exists(out) && !Exists(out + ".partial"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (glyphreel::fuzz::CouldMakeHugeCmv(data, size)) return 0;
  const std::string& folder = glyphreel::fuzz::ScratchFolder();
  const std::string in = folder + "/in.cmv", out = folder + "/out.cmv", again = folder + "/again";
  glyphreel::fuzz::WriteBytes(in, data, size);
  std::remove(out.c_str());
  std::remove(again.c_str());
  const std::vector<uint8_t> input(data, data + size);
  const int64_t accepted = PluginFrames(input);
  const bool wrapped_default = size >= 2 && data[0] == 0x78 && data[1] == 0x9C;

  RepairReport report;
  try {
    report = RepairMovie(in, out, [] { return false; });
  } catch (const glyphreel::ToolFailure& error) {
    FUZZ_CHECK(accepted < 0, std::string("an accepted movie refused: ") + error.what());
    FUZZ_CHECK(NoOutputLeft(out), "output left after a refusal");
    return 0;
  } catch (const glyphreel::Refusal& error) {
    FUZZ_CHECK(StartsWith(error.what(), "Glyphreel: "), error.what());
    FUZZ_CHECK(accepted < 0, std::string("an accepted movie refused: ") + error.what());
    FUZZ_CHECK(NoOutputLeft(out), "output left after a refusal");
    return 0;
  }
  FUZZ_CHECK(!wrapped_default, "a zlib-wrapped movie repaired");
  FUZZ_CHECK(!Exists(out + ".partial"), ".partial left beside the output");
  const std::vector<uint8_t> repaired = glyphreel::fuzz::ReadBytes(out);
  std::string refusal;
  const int64_t frames = PluginFrames(repaired, &refusal);
  FUZZ_CHECK(frames == report.frames_kept, "reported " + std::to_string(report.frames_kept) +
                                               " frames, the plug-in reads " +
                                               std::to_string(frames) + " " + refusal);
  FUZZ_CHECK(report.intact == (accepted >= 0),
             report.intact ? "a refused movie called intact" : "an accepted movie repaired");
  FUZZ_CHECK(report.intact == report.dropped.empty(), "intact with lines of what was dropped");
  if (report.intact) FUZZ_CHECK(repaired == input, "an intact movie not copied byte for byte");

  const RepairReport second = RepairMovie(out, again, [] { return false; });
  FUZZ_CHECK(second.intact && second.frames_kept == report.frames_kept,
             "the repaired movie is not intact to repair: " +
                 (second.dropped.empty() ? std::string() : second.dropped.front()));
  FUZZ_CHECK(glyphreel::fuzz::ReadBytes(again) == repaired, "repairing again changed the bytes");
  return 0;
}
