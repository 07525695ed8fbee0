#pragma once
// The VapourSynth call's arguments as the creation reads them.
#include "host/vapoursynth.h"
#include "plugin/creation/creation.h"

namespace glyphreel {

// source, dfdir, tileset (an image path) or tileset_clip, colors; a clip takes a reference of its
// own, dropped with the arguments. Both tileset forms at once and texts holding a NUL byte are the
// face's refusal, which the creation raises in its place.
CreationArguments VsArgumentsOf(const VSMap* call_args, const VSAPI* vsapi);

}  // namespace glyphreel
