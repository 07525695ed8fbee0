#pragma once
// The end-to-end tests' fixture: a folder with a small movie, a tileset and a palette, the
// command run on them, and the plug-in's own frames to compare with.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_temp_folder.h"
#include "command_runner.h"
#include "output/md5.h"
#include "test_inputs.h"

namespace glyphreel::cli {

namespace mw = moviewriter;

constexpr int kColumns = 6;
constexpr int kRows = 4;
constexpr int kFrames = 12;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

inline size_t FilesIn(const std::string& folder) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  return count;
}

// Runs a tool of ffmpeg's through the shell and returns its standard output.
inline std::string ToolOutput(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

inline bool HasFfmpeg() { return OnPath("ffmpeg") && OnPath("ffprobe"); }

inline std::string Md5Of(const Bytes& bytes) { return Md5Hex(bytes.data(), bytes.size()); }

class Command : public ::testing::Test {
 protected:
  void SetUp() override {
    tileset_ = folder_.Path("tiles.png");
    colors_ = folder_.Path("colors.txt");
    movie_ = folder_.Path("movie.cmv");
    WriteTilesetPng(tileset_);
    WritePaletteFile(colors_);
    mw::CmvOptions options;
    options.delay = 4;
    options.frames_per_chunk = {5, 7};
    mw::WriteFile(movie_,
                  mw::WriteCmv(kColumns, kRows, TestFrames(kColumns, kRows, kFrames), options));
    std::filesystem::create_directories(folder_.Path("out"));
  }

  // The command with the look of the fixtures.
  CommandResult Render(std::vector<std::string> args, const CommandSetup& setup = {}) {
    std::vector<std::string> all = {"render", movie_, "--tileset", tileset_, "--colors", colors_};
    all.insert(all.end(), args.begin(), args.end());
    return RunGlyphreel(all, setup);
  }

  // All frames of the plug-in's clip, top row first.
  std::vector<Bytes> ClipFrames() {
    ReferenceClip clip(movie_, tileset_, colors_);
    std::vector<Bytes> frames;
    for (int n = 0; n < clip.vi().num_frames; ++n) frames.push_back(clip.Frame(n));
    return frames;
  }

  std::string Out(const std::string& name) { return folder_.Path("out/" + name); }

  TempFolder folder_;
  std::string tileset_, colors_, movie_;
};

#define EXPECT_SUCCESS(result) \
  EXPECT_EQ((result).exit_code, 0) << "signal " << (result).signal << "\n" << (result).err

// The clip of the fixtures is 6 x 4 cells of 4 x 4 pixels.
constexpr int kWidth = kColumns * 4;
constexpr int kHeight = kRows * 4;

}  // namespace glyphreel::cli
