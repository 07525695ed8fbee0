// The whole script call through our host: the fuzzer's bytes become a movie file, Glyphreel(...)
// is called on it with a fixed small tileset clip and palette, and every frame of the clip it
// returns is drawn (up to a few, for speed). The call ends in a clip that draws, or in the
// host's error with a "Glyphreel: " message; nothing else may come out of the plug-in.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_movie_limits.h"
#include "minihost/plugin_loader.h"
#include "minihost/script_environment.h"
#include "minihost/still_clip.h"

namespace {

using glyphreel::fuzz::StartsWith;
using glyphreel::fuzz::Word;

constexpr int kTilesetSide = 32;  // glyphs of 2 x 2 pixels: every blend case, few pixels
constexpr int kGlyphSide = kTilesetSide / 16;
constexpr int kMaxFramesDrawn = 3;
constexpr int64_t kMaxCellsDrawn = 1 << 12;  // an 80 x 25 screen

struct Fixture {
  std::string folder;
  std::string movie_path;
  std::string palette_path;
  std::unique_ptr<minihost::ScriptEnvironment> env;
  PClip tileset;
};

void WriteText(const std::string& path, const void* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr, "cannot write " + path);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size, "cannot write " + path);
  FUZZ_CHECK(std::fclose(file) == 0, "cannot write " + path);
}

std::string PaletteText() {
  std::string text;
  for (int component = 0; component < 48; ++component) {
    text += "[C" + std::to_string(component) + "_:" + std::to_string(component * 83 % 256) + "]\n";
  }
  return text;
}

// Every alpha the blend treats apart (0, 255 and between), in a pattern that differs per glyph.
std::vector<uint8_t> TilesetPixels() {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < kTilesetSide * kTilesetSide; ++i) {
    const uint8_t alphas[] = {0, 255, 128, 37};
    for (uint8_t byte : {uint8_t(i * 7), uint8_t(i * 11), uint8_t(i * 13), alphas[i % 4]}) {
      pixels.push_back(byte);
    }
  }
  return pixels;
}

Fixture& TheFixture() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(shm ? shm : tmp ? tmp : "/tmp") + "/glyphreel-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "mkdtemp " + pattern);
    f->folder = pattern;
    f->movie_path = f->folder + "/input.cmv";
    f->palette_path = f->folder + "/colors.txt";
    const std::string palette = PaletteText();
    WriteText(f->palette_path, palette.data(), palette.size());
    f->env = std::make_unique<minihost::ScriptEnvironment>();
    minihost::LoadPlugin(*f->env, GLYPHREEL_PLUGIN_PATH);
    f->tileset = minihost::MakeStillClip(f->env.get(), VideoInfo::CS_BGR32, kTilesetSide,
                                         kTilesetSide, TilesetPixels());
    std::atexit([] {
      std::remove(TheFixture().movie_path.c_str());
      std::remove(TheFixture().palette_path.c_str());
      rmdir(TheFixture().folder.c_str());
    });
    return f;
  }();
  return *fixture;
}

void CheckFrame(const PVideoFrame& frame, const VideoInfo& vi, const std::string& which) {
  FUZZ_CHECK(frame, which + ": no frame");
  FUZZ_CHECK(frame->GetRowSize() == vi.width * 4 && frame->GetHeight() == vi.height,
             which + ": frame of another size");
  const uint8_t* row = frame->GetReadPtr();
  for (int y = 0; y < vi.height; ++y, row += frame->GetPitch()) {
    for (int x = 0; x < vi.width; ++x) FUZZ_CHECK(row[4 * x + 3] == 255, which + ": alpha");
  }
}

bool SamePixels(const PVideoFrame& a, const PVideoFrame& b) {
  for (int y = 0; y < a->GetHeight(); ++y) {
    if (std::memcmp(a->GetReadPtr() + y * a->GetPitch(), b->GetReadPtr() + y * b->GetPitch(),
                    a->GetRowSize()) != 0) {
      return false;
    }
  }
  return true;
}

void CheckClip(IScriptEnvironment* env, const PClip& clip, const uint8_t* data) {
  const VideoInfo& vi = clip->GetVideoInfo();
  const int32_t columns = int32_t(Word(data, 4));
  const int32_t rows = int32_t(Word(data, 8));
  FUZZ_CHECK(vi.width == columns * kGlyphSide && vi.height == rows * kGlyphSide,
             "picture " + std::to_string(vi.width) + " x " + std::to_string(vi.height));
  FUZZ_CHECK(vi.pixel_type == VideoInfo::CS_BGR32, "pixel type");
  FUZZ_CHECK(vi.num_frames >= 0, "frame count " + std::to_string(vi.num_frames));
  if (!glyphreel::fuzz::IsCmvVersion(Word(data, 0))) {
    FUZZ_CHECK(vi.num_frames == int32_t(Word(data, 0)), "a CCMV's frame count is its first word");
  }
  int16_t audio[64];
  std::memset(audio, 0x5A, sizeof audio);
  clip->GetAudio(audio, 1 << 30, 64, env);
  for (int16_t sample : audio) FUZZ_CHECK(sample == 0, "audio is silence");

  if (int64_t{columns} * rows > kMaxCellsDrawn) return;
  // The nearest frame answers a request outside the clip, so the ends are drawn too.
  std::vector<int> wanted = {-1, vi.num_frames - 1, vi.num_frames};
  for (int n = 0; n < kMaxFramesDrawn && n < vi.num_frames; ++n) wanted.push_back(n);
  for (int n : wanted) CheckFrame(clip->GetFrame(n, env), vi, "frame " + std::to_string(n));
  FUZZ_CHECK(SamePixels(clip->GetFrame(0, env), clip->GetFrame(0, env)),
             "frame 0 drawn twice differs");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheFixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (glyphreel::fuzz::CouldMakeHugeCmv(data, size)) return 0;
  Fixture& f = TheFixture();
  WriteText(f.movie_path, data, size);
  try {
    // The host picks a registration by the names of named arguments alone, so a tileset clip
    // goes in its place, as scripts pass it; with a clip the game folder is never read.
    const AVSValue result = f.env->Call(
        "Glyphreel",
        {f.movie_path.c_str(), f.folder.c_str(), f.tileset, {"colors", f.palette_path.c_str()}});
    FUZZ_CHECK(result.IsClip() && result.AsClip(), "the call gave no clip");
    FUZZ_CHECK(size >= 12, "a clip from a file shorter than any header");
    CheckClip(f.env.get(), result.AsClip(), data);
  } catch (const AvisynthError& error) {
    FUZZ_CHECK(StartsWith(error.msg, "Glyphreel: "), error.msg);
  }
  return 0;
}
