/*
 * Turns a path into a plug-in whose entry has run, and hands back its description. The path is
 * made absolute and sought in the environment's registry; on a miss the module is opened, sought
 * again by its system handle, searched for an entry and run. The registry's loading lock is held
 * from the first lookup to the return, so two threads cannot both miss and run the same entry.
 * Once an entry has run, even if it threw, the registry owns the module.
 */
#include "minihost/plugin_loader.h"

#include <filesystem>

#include "files/file_name.h"
#include "minihost/c_interface/interface.h"
#include "minihost/shared_module.h"

namespace minihost {
namespace {

constexpr const char* kV26Entries[] = {
    "AvisynthPluginInit3",
#if defined(_WIN32)
    "_AvisynthPluginInit3@8",
#endif
};

// The newer host's names for the C entries, 64-bit capable first.
constexpr const char* kCEntries[] = {
#if defined(_WIN32) && !defined(_WIN64)
    "_avisynth_c_plugin_init2@4", "avisynth_c_plugin_init2@4", "avisynth_c_plugin_init2",
    "_avisynth_c_plugin_init@4",  "avisynth_c_plugin_init@4",  "avisynth_c_plugin_init",
#elif defined(_WIN32)
    "avisynth_c_plugin_init2",
    "_avisynth_c_plugin_init2@4",
    "avisynth_c_plugin_init",
    "_avisynth_c_plugin_init@4",
#else
    "avisynth_c_plugin_init2",
    "avisynth_c_plugin_init",
#endif
};

constexpr const char* k25Entries[] = {
    "AvisynthPluginInit2",
#if defined(_WIN32)
    "_AvisynthPluginInit2@4",
    "_AvisynthPluginInit2",
    "AvisynthPluginInit2@4",
#endif
};

// The order of a table is its order of preference: the first name the module exports wins. `found`
// is written only on a hit.
template <size_t N>
void* FindFirst(const SharedModule& module, const char* const (&names)[N], const char** found) {
  for (const char* name : names) {
    if (void* symbol = module.Find(name)) {
      *found = name;
      return symbol;
    }
  }
  return nullptr;
}

// Each text completes the sentence "<path>" is ..., so it has to read on from "is".
const char* MissingEntry(PluginFace face) {
  switch (face) {
    case PluginFace::kC:
      return "not an AviSynth C plugin (no avisynth_c_plugin_init)";
    case PluginFace::k25:
      return "not an AviSynth 2.5 plugin (no AvisynthPluginInit2)";
    default:
      return "not an AviSynth 2.5 plugin (no AvisynthPluginInit2 or avisynth_c_plugin_init)";
  }
}

// With the working folder /w, "a/../b.so" becomes "/w/b.so". Normalising works on the text alone
// and leaves links unresolved, which is why LoadPlugin also compares handles.
std::string AbsolutePath(ScriptEnvironment& env, const std::string& path) {
  std::filesystem::path p = glyphreel::files::PathOfName(path);
  if (p.is_relative()) p = glyphreel::files::PathOfName(env.WorkingDir()) / p;
  return glyphreel::files::NameOfPath(p.lexically_normal());
}

// The symbol is untyped, so `c_face` must travel with it: RunEntry picks the function type to cast
// to by it.
struct Entry {
  void* symbol;
  bool c_face;
};

// The entry `face` allows, the C one first; raises the loader's refusal when there is none.
Entry ChooseEntry(ScriptEnvironment& env, const SharedModule& module, const std::string& path,
                  PluginFace face) {
  const char* name = nullptr;
  // Tested before `face` is looked at, so a module that also exports a C or 2.5 entry is still
  // refused.
  if (FindFirst(module, kV26Entries, &name) != nullptr) {
    env.ThrowError(
        "LoadPlugin: \"%s\" is an AviSynth 2.6 plugin (it exports %s), not an "
        "AviSynth 2.5 plugin",
        path.c_str(), name);
  }
  if (face != PluginFace::k25) {
    if (void* entry = FindFirst(module, kCEntries, &name)) return {entry, true};
  }
  // kAny gets here only when no C entry was found.
  if (face != PluginFace::kC) {
    if (void* entry = FindFirst(module, k25Entries, &name)) return {entry, false};
  }
  env.ThrowError("LoadPlugin: \"%s\" is %s", path.c_str(), MissingEntry(face));
}

// The description the entry returns, empty for none.
const char* RunEntry(ScriptEnvironment& env, const Entry& entry) {
  const char* description =
      entry.c_face
          ? RunCPluginEntry(env, reinterpret_cast<avisynth_c_plugin_init_fn*>(entry.symbol))
          : env.RunPluginEntry(reinterpret_cast<AvisynthPluginInit2Func>(entry.symbol));
  // Null must become empty text here, since a null description in the registry marks an entry that
  // failed.
  return description != nullptr ? description : "";
}

}  // namespace

const char* LoadPlugin(ScriptEnvironment& env, const std::string& path, PluginFace face) {
  const std::string absolute = AbsolutePath(env, path);
  PluginRegistry& registry = env.plugins();
  auto loading = registry.LockForLoading();
  if (const PluginRegistry::Plugin* known = registry.Find(absolute, nullptr)) {
    return known->description;
  }

  std::string reason;
  std::unique_ptr<SharedModule> module = SharedModule::Open(absolute, &reason);
  if (!module)
    env.ThrowError("LoadPlugin: unable to load \"%s\": %s", path.c_str(), reason.c_str());
  // The same file under another name (a link, another spelling of the path).
  if (const PluginRegistry::Plugin* known = registry.Find(absolute, module->handle())) {
    return known->description;
  }

  // A refusal throws before anything is registered, so `module` is released on the way out.
  const Entry entry = ChooseEntry(env, *module, path, face);
  const char* description = nullptr;
  try {
    description = RunEntry(env, entry);
  } catch (...) {
    // Kept open all the same: whatever the entry left behind (an AtExit function, a clip) has its
    // code in the module.
    registry.Add({absolute, std::move(module), nullptr});
    env.ThrowError("'%s' cannot be used as a plugin for AviSynth.", path.c_str());
  }
  // Later loads return this same pointer, and the environment's texts outlast the plug-in modules.
  const char* kept = env.SaveString(description);
  registry.Add({absolute, std::move(module), kept});
  return kept;
}

}  // namespace minihost
