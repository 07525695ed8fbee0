#include "minihost/plugin_loader.h"

#include <filesystem>

#include "minihost/shared_module.h"

namespace minihost {
namespace {

struct OtherKind {
  const char* symbol;
  const char* kind;
};

constexpr OtherKind kOtherKinds[] = {
    {"AvisynthPluginInit3", "an AviSynth 2.6 plugin"},
    {"avisynth_c_plugin_init2", "an AviSynth C plugin"},
    {"avisynth_c_plugin_init", "an AviSynth C plugin"},
#if defined(_WIN32)
    {"_AvisynthPluginInit3@8", "an AviSynth 2.6 plugin"},
    {"_avisynth_c_plugin_init2@4", "an AviSynth C plugin"},
    {"_avisynth_c_plugin_init@4", "an AviSynth C plugin"},
#endif
};

constexpr const char* kEntryNames[] = {
    "AvisynthPluginInit2",
#if defined(_WIN32)
    "_AvisynthPluginInit2@4",
    "_AvisynthPluginInit2",
    "AvisynthPluginInit2@4",
#endif
};

std::string AbsolutePath(ScriptEnvironment& env, const std::string& path) {
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(env.WorkingDir()) / p;
  return p.lexically_normal().string();
}

}  // namespace

const char* LoadPlugin(ScriptEnvironment& env, const std::string& path) {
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

  for (const OtherKind& other : kOtherKinds) {
    if (module->Find(other.symbol) != nullptr) {
      env.ThrowError("LoadPlugin: \"%s\" is %s (it exports %s), not an AviSynth 2.5 plugin",
                     path.c_str(), other.kind, other.symbol);
    }
  }
  AvisynthPluginInit2Func entry = nullptr;
  for (const char* name : kEntryNames) {
    entry = reinterpret_cast<AvisynthPluginInit2Func>(module->Find(name));
    if (entry != nullptr) break;
  }
  if (entry == nullptr) {
    env.ThrowError("LoadPlugin: \"%s\" is not an AviSynth 2.5 plugin (no AvisynthPluginInit2)",
                   path.c_str());
  }

  const char* description = nullptr;
  try {
    description = env.RunPluginEntry(entry);
  } catch (...) {
    // Kept open all the same: whatever the entry left behind (an AtExit function, a clip) has its
    // code in the module.
    registry.Add({absolute, std::move(module), nullptr});
    env.ThrowError("'%s' cannot be used as a plugin for AviSynth.", path.c_str());
  }
  const char* kept = env.SaveString(description != nullptr ? description : "");
  registry.Add({absolute, std::move(module), kept});
  return kept;
}

}  // namespace minihost
