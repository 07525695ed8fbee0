// autoload_probe MOVIE DFDIR: the script
//     Glyphreel(MOVIE, DFdir=DFDIR)
// run in our host with no LoadPlugin before it, as AviSynth+ runs it when the plug-in lies in one
// of its autoload folders. Prints the clip's size and length and the plug-in module the process
// has mapped, then draws the last frame; exits 1 with the host's message when it fails.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "minihost/script_environment.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: autoload_probe MOVIE DFDIR\n");
    return 2;
  }
  // Before the try: an error's text lives in the environment.
  minihost::ScriptEnvironment env;
  try {
    PClip clip = env.Call("Glyphreel", {argv[1], {"DFdir", argv[2]}}).AsClip();
    const VideoInfo& vi = clip->GetVideoInfo();
    std::printf("Glyphreel() gave %dx%d, %d frames\n", vi.width, vi.height, vi.num_frames);
    clip->GetFrame(vi.num_frames - 1, &env);
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> modules;
    for (std::string line; std::getline(maps, line);) {
      const size_t slash = line.find('/');
      if (slash != std::string::npos && line.size() > 12 &&
          line.compare(line.size() - 12, 12, "glyphreel.so") == 0) {
        modules.insert(line.substr(slash));
      }
    }
    for (const std::string& module : modules) std::printf("module %s\n", module.c_str());
    clip = nullptr;
  } catch (const AvisynthError& error) {
    std::fprintf(stderr, "autoload_probe: %s\n", error.msg);
    return 1;
  } catch (const IScriptEnvironment::NotFound&) {
    std::fprintf(stderr, "autoload_probe: there is no function named 'Glyphreel'\n");
    return 1;
  }
  return 0;
}
