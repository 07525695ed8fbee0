#pragma once
// `glyphreel render`: loads the built plug-in into our own host, makes the clip with a script
// call of Glyphreel and writes the chosen frames.
#include <string>

#include "arguments.h"

namespace glyphreel::cli {

// Throws UsageError, CommandError, Interrupted, glyphreel::Refusal or the host's AvisynthError;
// main turns each into its message and exit status.
void RunRender(const RenderOptions& options);

// Where the plug-in is looked for when --plugin is not given: beside this program first (an
// installed command), then where the build put it.
std::string FindPlugin();

}  // namespace glyphreel::cli
