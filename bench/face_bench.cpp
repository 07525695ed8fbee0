// A frame through each host face beside the movie clip drawing it into a new frame of the same
// host: the faces only translate, so a frame should cost them little more than the drawing. Each
// AviSynth face is the module with that entry alone, loaded into our host; the VapourSynth face is
// the whole module in the tests' stand-in core, with the stand-in's own per-frame checks off (its
// new frames then cost about what a core's allocation costs). The tileset is a clip, so no image
// is read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "clip/movie_clip.h"
#include "clip/tileset_pixels.h"
#include "minihost/plugin_loader.h"
#include "minihost/script_environment.h"
#include "minihost/still_clip.h"
#include "movie_writer.h"
#if defined(GLYPHREEL_VS_PLUGIN)
#include "support/vscore/core.h"
#endif

namespace {

namespace mw = glyphreel::moviewriter;
using glyphreel::bench::RatioReporter;
using glyphreel::bench::Sheet;
using glyphreel::bench::SheetKind;

constexpr int kColumns = 80, kRows = 25, kFrames = 64, kGlyphWidth = 8, kGlyphHeight = 12;

// A movie, its palette file and a font sheet, in a folder of their own.
struct Material {
  std::filesystem::path folder;
  std::string movie, colors;
  Sheet sheet{kGlyphWidth, kGlyphHeight, SheetKind::kFont};

  Material() {
    folder = std::filesystem::temp_directory_path() /
             ("glyphreel-face-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    std::mt19937 random(3);
    std::vector<mw::Frame> frames(kFrames);
    for (mw::Frame& frame : frames) {
      for (int i = 0; i < kColumns * kRows; ++i) {
        frame.glyphs.push_back(static_cast<uint8_t>(random()));
        frame.attributes.push_back(static_cast<uint8_t>(random() & 0x7F));
      }
    }
    const mw::Bytes bytes = mw::WriteCmv(kColumns, kRows, frames);
    movie = (folder / "bench.cmv").string();
    std::ofstream(movie, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    colors = (folder / "colors.txt").string();
    std::ofstream palette(colors);
    for (uint32_t colour : glyphreel::bench::kPalette) {
      palette << "[C_R:" << (colour >> 16) << "][C_G:" << ((colour >> 8) & 255)
              << "][C_B:" << (colour & 255) << "]\n";
    }
  }
  ~Material() { std::filesystem::remove_all(folder); }

  // The sheet's rows top first, as the host's still clip takes them (the sheet is bottom-up).
  std::vector<uint8_t> RowsTopFirst() const {
    std::vector<uint8_t> rows;
    for (int y = sheet.height - 1; y >= 0; --y) {
      const auto row = sheet.bytes.begin() + static_cast<ptrdiff_t>(y) * sheet.width * 4;
      rows.insert(rows.end(), row, row + sheet.width * 4);
    }
    return rows;
  }
};

const Material& TheMaterial() {
  static const Material material;
  return material;
}

void Core(benchmark::State& state) {
  const Material& m = TheMaterial();
  std::ifstream in(m.movie, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  glyphreel::TilesetSheet sheet;
  sheet.width = m.sheet.width;
  sheet.height = m.sheet.height;
  sheet.pixel_type = glyphreel::kPixelTypeRgb32;
  sheet.frame_zero = glyphreel::TilesetPixels::Copy(
      {m.sheet.bytes.data(), m.sheet.width * 4, m.sheet.width * 4, m.sheet.height});
  const glyphreel::MovieClip clip(std::move(bytes), std::move(sheet), m.colors);
  // Into a new frame of our host each time, as the faces draw, so that only the face differs.
  minihost::ScriptEnvironment env;
  VideoInfo vi{};
  vi.width = clip.properties().width;
  vi.height = clip.properties().height;
  vi.pixel_type = VideoInfo::CS_BGR32;
  int n = 0;
  for (auto _ : state) {
    PVideoFrame frame = env.NewVideoFrame(vi, 16);
    clip.DrawFrame(n++ % kFrames, {frame->GetWritePtr(), frame->GetPitch()});
    benchmark::DoNotOptimize(frame->GetReadPtr());
  }
}

void Face(benchmark::State& state, const char* module, minihost::PluginFace face) {
  const Material& m = TheMaterial();
  minihost::ScriptEnvironment env;
  minihost::LoadPlugin(env, module, face);
  const PClip tileset = minihost::MakeStillClip(&env, VideoInfo::CS_BGR32, m.sheet.width,
                                                m.sheet.height, m.RowsTopFirst());
  const PClip clip = env.Call("Glyphreel", {m.movie, "", AVSValue(tileset), m.colors}).AsClip();
  int n = 0;
  for (auto _ : state) {
    PVideoFrame frame = clip->GetFrame(n++ % kFrames, &env);
    benchmark::DoNotOptimize(frame->GetReadPtr());
  }
}

#if defined(GLYPHREEL_VS_PLUGIN)
void VsFace(benchmark::State& state) {
  const Material& m = TheMaterial();
  glyphreel::vscore::SetFrameChecks(false);
  glyphreel::vscore::Core core;
  if (!core.LoadPlugin(GLYPHREEL_VS_PLUGIN).empty()) return state.SkipWithError("no VS entry");
  // The sheet as a script's clip: RGB24 planes top row first, its alpha in _Alpha.
  const auto at = [&m](int x, int y) {
    return &m.sheet.bytes[(size_t(m.sheet.height - 1 - y) * m.sheet.width + x) * 4];
  };
  const glyphreel::vscore::Core::Sample rgb = [&at](int p, int x, int y) {
    return at(x, y)[2 - p];
  };
  const glyphreel::vscore::Core::Sample alpha = [&at](int, int x, int y) { return at(x, y)[3]; };
  const glyphreel::vscore::Node tileset =
      core.StillClip(kVSFormatRGB24, m.sheet.width, m.sheet.height, rgb, &alpha);
  glyphreel::vscore::CallResult made = core.Call("glyphreel", "Source",
                                                 glyphreel::vscore::Arguments()
                                                     .Data("source", m.movie)
                                                     .Data("colors", m.colors)
                                                     .Clip("tileset_clip", tileset));
  if (!made.error.empty()) return state.SkipWithError(made.error.c_str());
  int n = 0;
  for (auto _ : state) {
    glyphreel::vscore::Frame frame = core.GetFrame(made.clip, n++ % kFrames);
    benchmark::DoNotOptimize(frame.get());
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("CoreDrawFrame", Core);
  benchmark::RegisterBenchmark("CppFaceGetFrame", Face, GLYPHREEL_CPP_ONLY_PLUGIN,
                               minihost::PluginFace::k25);
  benchmark::RegisterBenchmark("CFaceGetFrame", Face, GLYPHREEL_C_ONLY_PLUGIN,
                               minihost::PluginFace::kC);
#if defined(GLYPHREEL_VS_PLUGIN)
  benchmark::RegisterBenchmark("VsFaceGetFrame", VsFace);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  reporter.RunRounds();
  for (const std::string face : {"CppFaceGetFrame", "CFaceGetFrame", "VsFaceGetFrame"}) {
    if (!reporter.Ran("CoreDrawFrame") || !reporter.Ran(face)) continue;
    reporter.PrintRatio(face + "/core", [&](int round) {
      return reporter.Get(face, round) / reporter.Get("CoreDrawFrame", round);
    });
  }
  benchmark::Shutdown();
  return 0;
}
