// The plug-in's VapourSynth face: the exported entry point, which names the plug-in and registers
// core.glyphreel.Source, the creation function behind it, and the source filter that hands the
// core planar RGB24 frames drawn by the movie clip. It only translates; the creation routine and
// the movie clip decide.
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "clip/movie_clip.h"
#include "glyphreel_version.h"
#include "host/vapoursynth.h"
#include "plugin/creation/creation.h"
#include "plugin/creation/face_export.h"
#include "plugin/vs_face/vs_arguments.h"
#include "plugin/vs_face/vs_creation_host.h"
#include "refusal.h"
#include "text_format.h"

namespace glyphreel {

namespace {

constexpr char kIdentifier[] = "org.glyphreel.source";
constexpr char kNamespace[] = "glyphreel";
constexpr char kFullName[] = "Glyphreel: Dwarf Fortress CMV and CCMV movies as clips";
constexpr int kPluginVersion = (GLYPHREEL_VERSION_MAJOR << 16) | GLYPHREEL_VERSION_MINOR;
// The argument string reads as the call's documentation.
constexpr char kSourceArguments[] =
    "source:data;dfdir:data:opt;tileset:data:opt;tileset_clip:vnode:opt;colors:data:opt;";

// What the source filter keeps: the movie clip and its facts as the core takes them.
struct Source {
  std::unique_ptr<const MovieClip> movie;
  VSVideoInfo info;
};

void SetProperties(VSFrame* frame, const Source& source, const VSAPI* vsapi) {
  VSMap* props = vsapi->getFramePropertiesRW(frame);
  // A frame lasts the inverse of the rate.
  vsapi->mapSetInt(props, "_DurationNum", source.info.fpsDen, maReplace);
  vsapi->mapSetInt(props, "_DurationDen", source.info.fpsNum, maReplace);
  vsapi->mapSetInt(props, "_ColorRange", 0, maReplace);  // full range
  vsapi->mapSetInt(props, "_Matrix", 0, maReplace);      // RGB
  vsapi->mapSetInt(props, "_SARNum", 1, maReplace);
  vsapi->mapSetInt(props, "_SARDen", 1, maReplace);
}

// Several threads may ask at once: the movie clip only reads, and each call draws into its own
// picture.
const VSFrame* GLYPHREEL_VS_CC GetFrame(int n, int activation_reason, void* instance_data,
                                        void** /*frame_data*/, VSFrameContext* frame_ctx,
                                        VSCore* core, const VSAPI* vsapi) {
  if (activation_reason != arInitial) return nullptr;
  const auto& source = *static_cast<const Source*>(instance_data);
  const ClipProperties& p = source.movie->properties();
  VSFrame* frame = nullptr;
  try {
    frame = vsapi->newVideoFrame(&source.info.format, p.width, p.height, nullptr, core);
    if (frame == nullptr) {
      vsapi->setFilterError(Format("Glyphreel: the core gave no frame for frame %d", n).c_str(),
                            frame_ctx);
      return nullptr;
    }
    // The movie clip draws the core's own layout, every byte of it, straight into the frame.
    PlanarView planes;
    for (int plane = 0; plane < 3; ++plane) {
      planes.planes[plane] = vsapi->getWritePtr(frame, plane);
      planes.strides[plane] = vsapi->getStride(frame, plane);
    }
    source.movie->DrawFramePlanar(n, planes);
    SetProperties(frame, source, vsapi);
    return frame;
  } catch (...) {
    if (frame != nullptr) vsapi->freeFrame(frame);
    try {
      vsapi->setFilterError(FrameFailureMessage(n, p).c_str(), frame_ctx);
    } catch (...) {
      vsapi->setFilterError(kUnexpectedFrameFailure, frame_ctx);
    }
  }
  return nullptr;
}

void GLYPHREEL_VS_CC FreeSource(void* instance_data, VSCore*, const VSAPI*) {
  delete static_cast<Source*>(instance_data);
}

std::unique_ptr<Source> MakeSource(std::unique_ptr<const MovieClip> movie, const std::string& path,
                                   VSCore* core, const VSAPI* vsapi) {
  // An AviSynth host takes a movie without frames as an empty clip; a VapourSynth clip has at
  // least one frame, so this is said in our words rather than the core's.
  if (movie->properties().num_frames < 1) {
    throw Refusal(
        Format("Glyphreel: '%s' holds no frames, and a VapourSynth clip needs at least "
               "one",
               path.c_str()));
  }
  auto source = std::make_unique<Source>();
  VSVideoInfo& vi = source->info;
  if (vsapi->getVideoFormatByID(&vi.format, kVSFormatRGB24, core) == 0) {
    throw Refusal("Glyphreel: this VapourSynth core knows no RGB24 format");
  }
  // The frame rate in lowest terms, which is the only form the core takes.
  const ClipProperties& p = movie->properties();
  const int64_t divisor = std::gcd(int64_t{p.fps_numerator}, int64_t{p.fps_denominator});
  vi.fpsNum = p.fps_numerator / divisor;
  vi.fpsDen = p.fps_denominator / divisor;
  vi.width = p.width;
  vi.height = p.height;
  vi.numFrames = p.num_frames;
  source->movie = std::move(movie);
  return source;
}

void GLYPHREEL_VS_CC CreateSource(const VSMap* call_args, VSMap* out, void* /*user_data*/,
                                  VSCore* core, const VSAPI* vsapi) {
  // Nothing of ours may leave as a C++ exception: the core hears of every failure through `out`.
  try {
    CreationArguments args = VsArgumentsOf(call_args, vsapi);
    const std::string movie_path = args.movie_path;
    VsCreationHost host(core, vsapi);
    std::unique_ptr<const MovieClip> movie = CreateMovieClip(std::move(args), host);
    std::unique_ptr<Source> source = MakeSource(std::move(movie), movie_path, core, vsapi);
    vsapi->createVideoFilter(out, "Source", &source->info, GetFrame, FreeSource, fmParallel,
                             nullptr, 0, source.get(), core);
    // On a refusal the core keeps nothing and calls no free: the source is still ours.
    if (vsapi->mapGetError(out) == nullptr) source.release();
  } catch (...) {
    vsapi->mapSetError(out, CreationFailureMessage().c_str());
  }
}

}  // namespace

}  // namespace glyphreel

extern "C" GLYPHREEL_EXPORT void GLYPHREEL_VS_CC VapourSynthPluginInit2(VSPlugin* plugin,
                                                                        const VSPLUGINAPI* vspapi) {
  vspapi->configPlugin(glyphreel::kIdentifier, glyphreel::kNamespace, glyphreel::kFullName,
                       glyphreel::kPluginVersion, kVSApiVersion, 0, plugin);
  vspapi->registerFunction("Source", glyphreel::kSourceArguments, "clip:vnode;",
                           glyphreel::CreateSource, nullptr, plugin);
}
