// Runs every input kept in a fuzz target's corpus through that target once, without fuzzing:
// each file there is a past crash or leak, or an input that reaches a path worth keeping, and
// the target's own checks decide (a failed check stops the process with the file named below).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(GLYPHREEL_CORPUS_DIR)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The suite is named after the target (DecoderCorpus, ...), one executable per target.
TEST(GLYPHREEL_REPLAY_SUITE, EveryKeptInputPassesTheTargetsChecks) {
  if (LLVMFuzzerInitialize) {
    int argc = 0;
    char** argv = nullptr;
    LLVMFuzzerInitialize(&argc, &argv);
  }
  const std::vector<fs::path> files = CorpusFiles();
  ASSERT_FALSE(files.empty()) << "no corpus in " << GLYPHREEL_CORPUS_DIR;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << file;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    // Where a sanitizer or a check stops the run, this line names the input that did it.
    std::fprintf(stderr, "replaying %s\n", file.filename().c_str());
    // A copy of exactly the input's size, as libFuzzer hands it, so a read past it shows.
    std::vector<uint8_t> exact(bytes);
    exact.shrink_to_fit();
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
  }
}

}  // namespace
