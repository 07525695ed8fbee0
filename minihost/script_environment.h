#pragma once
// Our script host's environment: the host side of the 2.5 plug-in interface, enough of it to
// drive a 2.5 plug-in exactly as the real host does on Linux x86-64 (argument matching, the 2.5
// callback protocol with its extra release, frames with the host's pitches and counts, errors as
// AvisynthError), plus the host filters ImageSource, ConvertToRGB32 and ColorKeyMask. Its C side,
// the same environment as a C plug-in sees it, is in c_interface.h.
//
// Lifetime: release every clip and frame value obtained from the environment (or from a plug-in
// it loaded) before destroying it. Destruction runs the AtExit functions, then drops variables,
// functions and frames, and closes the loaded plug-ins last: a plug-in's clips have their code in
// the plug-in, so none may outlive it.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/avisynth.h"
#include "minihost/filters/host_filters.h"
#include "minihost/frame_pool.h"
#include "minihost/plugin_registry.h"
#include "minihost/string_store.h"

namespace minihost {

struct Binding;

class ScriptEnvironment final : public IScriptEnvironment, public FilterEnvironment {
 public:
  // One argument of Call, as a script line spells it: positional (`"m.cmv"`) or named
  // (`{"end", 0}`).
  struct Argument {
    template <typename T>
    Argument(T v) : name(nullptr), value(v) {}
    template <typename T>
    Argument(const char* n, T v) : name(n), value(v) {}
    // Call copies the text before the string can go.
    Argument(const std::string& v) : name(nullptr), value(v.c_str()) {}
    Argument(const char* n, const std::string& v) : name(n), value(v.c_str()) {}
    const char* name;
    AVSValue value;
  };

  ScriptEnvironment();
  ~ScriptEnvironment() override;
  ScriptEnvironment(const ScriptEnvironment&) = delete;
  ScriptEnvironment& operator=(const ScriptEnvironment&) = delete;

  int GLYPHREEL_STDCALL GetCPUFlags() override;
  char* GLYPHREEL_STDCALL SaveString(const char* s, int length = -1) override;
  char* GLYPHREEL_CDECL Sprintf(const char* fmt, ...) override GLYPHREEL_PRINTF_MEMBER(2, 3);
  char* GLYPHREEL_STDCALL VSprintf(const char* fmt, va_list val) override;
  [[noreturn]] void GLYPHREEL_CDECL ThrowError(const char* fmt, ...) override
      GLYPHREEL_PRINTF_MEMBER(2, 3);
  void GLYPHREEL_STDCALL AddFunction(const char* name, const char* params, ApplyFunc apply,
                                     void* user_data) override;
  bool GLYPHREEL_STDCALL FunctionExists(const char* name) override;
  AVSValue GLYPHREEL_STDCALL Invoke(const char* name, const AVSValue args,
                                    const char* const* arg_names = nullptr) override;
  AVSValue GLYPHREEL_STDCALL GetVar(const char* name) override;
  bool GLYPHREEL_STDCALL SetVar(const char* name, const AVSValue& val) override;
  bool GLYPHREEL_STDCALL SetGlobalVar(const char* name, const AVSValue& val) override;
  void GLYPHREEL_STDCALL PushContext(int level = 0) override;
  void GLYPHREEL_STDCALL PopContext() override;
  PVideoFrame GLYPHREEL_STDCALL NewVideoFrame(const VideoInfo& vi, int align = 16) override;
  bool GLYPHREEL_STDCALL MakeWritable(PVideoFrame* pvf) override;
  void GLYPHREEL_STDCALL BitBlt(uint8_t* dstp, int dst_pitch, const uint8_t* srcp, int src_pitch,
                                int row_size, int height) override;
  void GLYPHREEL_STDCALL AtExit(ShutdownFunc function, void* user_data) override;
  void GLYPHREEL_STDCALL CheckVersion(int version = AVISYNTH_INTERFACE_VERSION) override;
  PVideoFrame GLYPHREEL_STDCALL Subframe(PVideoFrame src, int rel_offset, int new_pitch,
                                         int new_row_size, int new_height) override;
  int GLYPHREEL_STDCALL SetMemoryMax(int mem) override;
  int GLYPHREEL_STDCALL SetWorkingDir(const char* newdir) override;
  void* GLYPHREEL_STDCALL ManageCache(int key, void* data) override;
  bool GLYPHREEL_STDCALL PlanarChromaAlignment(PlanarChromaAlignmentMode key) override;
  PVideoFrame GLYPHREEL_STDCALL SubframePlanar(PVideoFrame src, int rel_offset, int new_pitch,
                                               int new_row_size, int new_height, int rel_offsetU,
                                               int rel_offsetV, int new_pitchUV) override;

  // Calls a script function the way a script line does: builds the argument array and the names
  // and Invokes. String arguments are copied into the environment first, so temporaries will do.
  AVSValue Call(const char* name, const std::vector<Argument>& args);

  // Test settings. Extra bytes added to every new frame's pitch (0 by default), so code that
  // takes the pitch for the row size shows itself; a byte every new frame is filled with (-1, the
  // default, leaves recycled frames as they were), so unwritten pixels and padding can be seen.
  void SetExtraPitch(int bytes);
  void SetFrameFill(int byte);
  // How many frame objects and buffers the pool holds: flat while frames are recycled.
  size_t FrameObjectCount() { return frames_.FrameObjectCount(); }
  size_t FrameBufferCount() { return frames_.BufferCount(); }

  // The folder relative paths are taken from: the one given to SetWorkingDir, else the process's
  // current folder at the time of asking.
  std::string WorkingDir() override;

  // For the C side of the host: registers a function that is called plainly, never with the 2.5
  // protocol, whoever registers it; the registration keeps `owner` (what `user_data` points into)
  // for as long as it lives.
  void AddPlainFunction(const char* name, const char* params, ApplyFunc apply, void* user_data,
                        std::shared_ptr<const void> owner);

  // For the plug-in loader: runs a plug-in's entry point with this environment, marking the
  // functions it registers through AddFunction as 2.5 ones. When the entry throws, every function
  // registered meanwhile is withdrawn and the exception passes on.
  const char* RunPluginEntry(AvisynthPluginInit2Func entry);
  const char* RunPluginEntry(const std::function<const char*()>& entry);
  PluginRegistry& plugins() { return plugins_; }

  // Autoloading, as AviSynth+ on Linux does it: the first call of a function no plug-in has
  // registered loads every "*.so" of the autoload folders (in name order, a folder after the
  // other; modules that fail to load are passed over), then looks the function up again. The
  // folders by default: the system one (<libdir>/avisynth of our install), ~/.avisynth and
  // ~/.local/lib/avisynth, in that order, so that a user's own copy, registered last, is chosen
  // before the system's. A file found twice (a link) is loaded once. None on Windows.
  static std::vector<std::string> DefaultAutoloadFolders();
  // For tests: other folders (before the first autoload).
  void SetAutoloadFolders(std::vector<std::string> folders);

 private:
  struct Registration;
  using RegistrationPtr = std::shared_ptr<const Registration>;

  void Register(const char* name, const char* params, ApplyFunc apply, void* user_data,
                bool plugin25, std::shared_ptr<const void> owner);
  std::vector<RegistrationPtr> FindRegistrations(const char* name);
  // Runs the autoload once; false when it had run already, so looking again is useless.
  bool Autoload();
  AVSValue Apply(const Registration& chosen, const Binding& binding);
  AVSValue ApplyAs25(const Registration& chosen, const Binding& binding);
  PVideoFrame NewFrameLike(const VideoFrame& frame);
  PVideoFrame MakeView(const PVideoFrame& src, const FrameView& view);

  StringStore strings_;
  PluginRegistry plugins_;  // destroyed after the frames, before the texts
  FramePool frames_;

  std::mutex functions_mutex_;
  std::vector<RegistrationPtr> functions_;
  std::thread::id entry_thread_;  // the thread running a plug-in's entry point, if any
  int entry_tag_ = 0;             // which entry point it is running
  int entries_run_ = 0;

  // Recursive: a plug-in's entry point may call a function that is not there while we autoload.
  std::recursive_mutex autoload_mutex_;
  std::vector<std::string> autoload_folders_;
  bool autoloaded_ = false;

  std::atomic<int> extra_pitch_{0};
  std::atomic<int> frame_fill_{-1};

  std::mutex state_mutex_;  // guards everything below
  std::map<std::string, AVSValue> vars_;
  std::map<std::string, AVSValue> global_vars_;
  std::vector<std::unique_ptr<std::vector<AVSValue>>> kept_arrays_;
  std::vector<std::pair<ShutdownFunc, void*>> at_exit_;
  std::string working_dir_;  // empty until SetWorkingDir
  int memory_max_mb_ = 1024;
  bool planar_chroma_alignment_ = true;
};

}  // namespace minihost
