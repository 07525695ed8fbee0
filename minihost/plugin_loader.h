#pragma once
// Loading a 2.5 plug-in the way the host's LoadPlugin does.
#include <string>

#include "minihost/script_environment.h"

namespace minihost {

// Opens the module with local symbol scope, looks up its entry point as the host does and runs it
// with `env`; every function it registers there is a 2.5 function. Returns the plug-in's
// description (a copy kept by the environment). Loading the same file again returns the same
// description without running the entry again. Raises AvisynthError: "LoadPlugin: unable to load
// "<path>": <system reason>" when the module does not open, a "not an AviSynth 2.5 plugin" error
// when it has another kind's entry or none, and "'<path>' cannot be used as a plugin for
// AviSynth." when its entry point throws (its registrations are then withdrawn).
//
// Entry names probed, in order. Linux: the 2.6 entry "AvisynthPluginInit3" and the C entries
// "avisynth_c_plugin_init2" and "avisynth_c_plugin_init" (refused), then "AvisynthPluginInit2".
// Windows: the same refusals, also in their stdcall-decorated forms, then "AvisynthPluginInit2",
// "_AvisynthPluginInit2@4", "_AvisynthPluginInit2", "AvisynthPluginInit2@4" (an MSVC-built
// host's two names first, then a GCC-built host's two).
const char* LoadPlugin(ScriptEnvironment& env, const std::string& path);

}  // namespace minihost
