#pragma once
// The plug-ins an environment has loaded, by path, kept open until the environment ends.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "minihost/shared_module.h"

namespace minihost {

class PluginRegistry {
 public:
  struct Plugin {
    std::string path;  // absolute, as the loader recognises a second load of the same file
    std::unique_ptr<SharedModule> module;
    const char* description;  // null for a module whose entry failed
  };

  PluginRegistry() = default;
  ~PluginRegistry() { CloseAll(); }
  PluginRegistry(const PluginRegistry&) = delete;
  PluginRegistry& operator=(const PluginRegistry&) = delete;

  // Loads are made one at a time; the loader holds this for the whole of one.
  std::unique_lock<std::mutex> LockForLoading() { return std::unique_lock<std::mutex>(mutex_); }

  // A successfully loaded plug-in with this path or system handle, or null.
  const Plugin* Find(const std::string& path, void* handle) const;
  void Add(Plugin plugin) { plugins_.push_back(std::move(plugin)); }
  // Closes every module, the last loaded first.
  void CloseAll();

 private:
  std::mutex mutex_;
  std::vector<Plugin> plugins_;
};

}  // namespace minihost
