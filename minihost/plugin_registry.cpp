/*
 * Finds loaded plug-ins and closes them in reverse order of loading.
 */
#include "minihost/plugin_registry.h"

namespace minihost {

const PluginRegistry::Plugin* PluginRegistry::Find(const std::string& path, void* handle) const {
  for (const Plugin& p : plugins_) {
    // Failed modules are skipped, so loading one again reruns its entry.
    if (p.description != nullptr && (p.path == path || p.module->handle() == handle)) return &p;
  }
  return nullptr;
}

void PluginRegistry::CloseAll() {
  while (!plugins_.empty()) plugins_.pop_back();
}

}  // namespace minihost
