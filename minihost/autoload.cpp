// Autoloading plug-ins from the folders AviSynth+ on Linux searches, so a script finds an
// installed plug-in's functions without LoadPlugin.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "files/file_name.h"
#include "minihost/plugin_loader.h"
#include "minihost/script_environment.h"

namespace minihost {

std::vector<std::string> ScriptEnvironment::DefaultAutoloadFolders() {
#if defined(_WIN32)
  return {};
#else
  std::vector<std::string> folders{GLYPHREEL_AVISYNTH_SYSTEM_DIR};
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    const std::filesystem::path base = glyphreel::files::PathOfName(home);
    folders.push_back(glyphreel::files::NameOfPath(base / ".avisynth"));
    folders.push_back(glyphreel::files::NameOfPath(base / ".local" / "lib" / "avisynth"));
  }
  return folders;
#endif
}

void ScriptEnvironment::SetAutoloadFolders(std::vector<std::string> folders) {
  std::lock_guard<std::recursive_mutex> lock(autoload_mutex_);
  autoload_folders_ = std::move(folders);
}

bool ScriptEnvironment::Autoload() {
  std::lock_guard<std::recursive_mutex> lock(autoload_mutex_);
  if (autoloaded_) return false;
  autoloaded_ = true;
  for (const std::string& folder : autoload_folders_) {
    std::vector<std::string> modules;
    std::error_code error;
    for (std::filesystem::directory_iterator it(glyphreel::files::PathOfName(folder), error), end;
         !error && it != end; it.increment(error)) {
      // A link counts as the file it names; a dangling one is no module.
      std::error_code kind;
      if (it->path().extension() == ".so" && it->is_regular_file(kind)) {
        modules.push_back(glyphreel::files::NameOfPath(it->path()));
      }
    }
    std::sort(modules.begin(), modules.end());
    for (const std::string& module : modules) {
      try {
        LoadPlugin(*this, module);
      } catch (const AvisynthError&) {
        // Not a plug-in for us: the other modules of the folders still count.
      }
    }
  }
  return true;
}

}  // namespace minihost
