#pragma once
// The clip a render draws: what a host reports of it, the movie's cells a crop is measured in and
// repeats are told by, and each frame's picture as the output takes it. By default the core built
// into the command makes it, reading the movie once; `--plugin PATH` draws through that plug-in,
// loaded by our own host as a script host would load it, and the command then reads the movie's
// cells itself as well.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "command/arguments.h"
#include "host/avisynth.h"
#include "plan/frame_geometry.h"
#include "render/movie_runs.h"

namespace glyphreel::cli {

class RenderClip {
 public:
  virtual ~RenderClip() = default;

  // The clip's properties as its host reports them.
  virtual const VideoInfo& info() const = 0;
  // The grid (and, `with_runs`, the runs of equal frames within `crop`) as movie_runs.h tells
  // them.
  virtual MovieCells Cells(const std::optional<CellRect>& crop, bool with_runs) const = 0;
  // Draws clip frame `frame` through `geometry` into `out` (geometry.OutputBytes() bytes, top row
  // first). Called on several threads at once.
  virtual void Draw(int64_t frame, const FrameGeometry& geometry, uint8_t* out) const = 0;
};

// The clip of `options.movie` as a script line would make it: Glyphreel(movie, DFdir=...,
// tileset=..., colors=...). A refusal comes with what helps below it.
std::unique_ptr<RenderClip> OpenRenderClip(const RenderOptions& options);

}  // namespace glyphreel::cli
