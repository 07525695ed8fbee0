#pragma once
// A stand-in for the host's script environment, for unit tests and fuzzers: frames with a pitch
// wider than their rows and sentinel bytes in the padding and around the buffer, errors raised
// as the host raises them, and every frame freed when the environment goes. Slots that no test
// has needed yet throw std::logic_error.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/avisynth.h"

namespace glyphreel::standin {

class ScriptEnvironment : public IScriptEnvironment {
 public:
  // Every byte of a frame's memory that lies outside its rows holds this.
  static constexpr uint8_t kSentinel = 0xA5;
  // The rows of a new frame hold this until someone writes them.
  static constexpr uint8_t kFreshByte = 0xCD;
  // Sentinel bytes before the first row and after the last.
  static constexpr int kGuardBytes = 64;

  ScriptEnvironment();
  // Frees every frame: clips and handles that hold frames of this environment must go first.
  ~ScriptEnvironment() override;

  // Bytes added to every new frame's pitch beyond the row size rounded up to the alignment;
  // any value from 0 up, odd ones included.
  void set_pitch_padding(int bytes) { pitch_padding_ = bytes; }

  // A new frame (as NewVideoFrame) whose rows are copied from `rows`: height rows of row size
  // bytes each, back to back, in memory order (the bottom of an RGB picture first).
  PVideoFrame MakeFrame(const VideoInfo& vi, const uint8_t* rows);

  // Empty when every sentinel byte of `frame` is intact, else where the first damage is.
  std::string GuardDamage(const VideoFrame* frame) const;

  // How many frames this environment has made, and how many of them someone still holds.
  int frames_made() const;
  int frames_held() const;

  // The text of the last ThrowError.
  std::string last_error() const;

  // Answers Invoke when set; without it Invoke raises NotFound as for an unknown name.
  std::function<AVSValue(const char* name, const AVSValue& args, const char* const* arg_names)>
      invoke;

  struct Registration {
    std::string name;
    std::string params;
    ApplyFunc apply;
    void* user_data;
  };
  std::vector<Registration> registrations() const;

  // --- IScriptEnvironment ---
  int GLYPHREEL_STDCALL GetCPUFlags() override;
  char* GLYPHREEL_STDCALL SaveString(const char* s, int length = -1) override;
  char* GLYPHREEL_CDECL Sprintf(const char* fmt, ...) override;
  char* GLYPHREEL_STDCALL VSprintf(const char* fmt, va_list val) override;
  [[noreturn]] void GLYPHREEL_CDECL ThrowError(const char* fmt, ...) override;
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

 private:
  struct OwnedFrame;
  char* Keep(std::string text);
  OwnedFrame* Reusable(size_t memory_size, int pitch, int row_size, int height);

  mutable std::mutex mutex_;
  int pitch_padding_ = 0;
  std::vector<std::unique_ptr<OwnedFrame>> frames_;
  std::deque<std::string> strings_;
  std::string last_error_;
  std::vector<Registration> registrations_;
};

}  // namespace glyphreel::standin
