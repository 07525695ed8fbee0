#pragma once
// `glyphreel render`: makes the clip as a script call of Glyphreel would (render_clip.h) and
// writes the chosen frames.
#include <optional>
#include <string>

#include "command/arguments.h"
#include "output/output_target.h"

namespace glyphreel::cli {

// Throws UsageError, CommandError, Interrupted, glyphreel::Refusal or glyphreel::HostError;
// main turns each into its message and exit status.
void RunRender(const RenderOptions& options);

class ProgressBar;

// The checks of -o and the video options that need no file: run before anything is drawn.
// Returns what -o names (nullopt without -o).
std::optional<OutputTarget> CheckRenderOptions(const RenderOptions& options);

// RunRender for options.movie alone; `batch` is the progress line a batch goes on with (null: a
// line of the render's own).
void RenderMovie(const RenderOptions& options, ProgressBar* batch);

// Where the plug-in is looked for when --plugin is not given: beside this program first (an
// installed command), then where the build put it.
std::string FindPlugin();

}  // namespace glyphreel::cli
