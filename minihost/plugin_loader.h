#pragma once
// Loading a plug-in the way the host's LoadPlugin does.
#include <string>

#include "minihost/script_environment.h"

namespace minihost {

// Which of a module's entry points the loader may take.
enum class PluginFace {
  kAny,  // as the newer host does: a C entry before the 2.5 one
  kC,    // the C entry only, as a module built without its 2.5 face is taken
  k25,   // the 2.5 entry only, as an older host takes a module (its C entries are ignored)
};

// Opens the module with local symbol scope, looks up its entry point as the host does and runs it
// with `env`. Returns the plug-in's description (a copy kept by the environment; empty for a C
// entry that returns null). Loading the same file again returns the same description without
// running the entry again, whichever face is asked for. Raises AvisynthError: "LoadPlugin: unable
// to load "<path>": <system reason>" when the module does not open, a "not an AviSynth 2.5 plugin"
// error for a 2.6 module, and one naming the entries looked for when the module has none that
// `face` allows, and "'<path>' cannot be used as a plugin for AviSynth." when its entry point
// throws (its registrations are then withdrawn).
//
// Entry names probed, in the newer host's order: the 2.6 entry "AvisynthPluginInit3" (refused),
// then the C entries "avisynth_c_plugin_init2" and "avisynth_c_plugin_init", then the 2.5 entry
// "AvisynthPluginInit2". On Windows each also in the decorated forms the host tries there: for
// the C entries "_avisynth_c_plugin_init2@4" and the like (on 32 bits decorated first), for the
// 2.5 entry "_AvisynthPluginInit2@4", "_AvisynthPluginInit2", "AvisynthPluginInit2@4" (an
// MSVC-built host's two names first, then a GCC-built host's two).
//
// A C entry's functions are called plainly; the 2.5 entry's with the 2.5 protocol.
const char* LoadPlugin(ScriptEnvironment& env, const std::string& path,
                       PluginFace face = PluginFace::kAny);

}  // namespace minihost
