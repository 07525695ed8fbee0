// The environment's slots other than functions and Invoke (script_invoke.cpp): texts, errors,
// variables, frames and the small settings.
#include "minihost/script_environment.h"

#include <cctype>
#include <cstring>
#include <filesystem>

#include "files/file_name.h"
namespace minihost {
namespace {

constexpr int kIs25EnvironmentKey = static_cast<int>(0xFFFF0200u);

// Script names are not case-sensitive.
std::string Lowered(const char* name) {
  std::string s(name);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

ScriptEnvironment::ScriptEnvironment() : autoload_folders_(DefaultAutoloadFolders()) {
  RegisterHostFilters(*this, *this);
}

ScriptEnvironment::~ScriptEnvironment() {
  std::vector<std::pair<ShutdownFunc, void*>> at_exit;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    at_exit.swap(at_exit_);
  }
  // The last registered runs first; a shutdown function's error must not escape a destructor.
  for (auto it = at_exit.rbegin(); it != at_exit.rend(); ++it) {
    try {
      it->first(it->second, this);
    } catch (...) {
    }
  }
  // Variables may hold plug-in clips, whose code must still be there when they go.
  vars_.clear();
  global_vars_.clear();
  functions_.clear();
  // Then the members: the frame pool first, the plug-ins after it, the texts last.
}

int ScriptEnvironment::GetCPUFlags() { return 0; }

char* ScriptEnvironment::SaveString(const char* s, int length) { return strings_.Save(s, length); }

char* ScriptEnvironment::Sprintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char* text = strings_.Format(fmt, args);
  va_end(args);
  return text;
}

char* ScriptEnvironment::VSprintf(const char* fmt, va_list val) {
  return strings_.Format(fmt, val);
}

void ScriptEnvironment::ThrowError(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char* text = strings_.Format(fmt, args);
  va_end(args);
  throw AvisynthError(text != nullptr ? text : "(no message)");
}

AVSValue ScriptEnvironment::GetVar(const char* name) {
  if (name == nullptr) throw NotFound();
  std::string key = Lowered(name);
  std::lock_guard<std::mutex> lock(state_mutex_);
  auto it = vars_.find(key);
  if (it != vars_.end()) return it->second;
  it = global_vars_.find(key);
  if (it != global_vars_.end()) return it->second;
  throw NotFound();
}

namespace {

// A variable's value must outlive the caller's texts and arrays: strings are copied into the
// environment's store and arrays (elements and all, recursively) into storage kept until the
// environment ends, so an earlier GetVar result stays valid after the variable changes.
AVSValue KeepValue(const AVSValue& value, StringStore& strings,
                   std::vector<std::unique_ptr<std::vector<AVSValue>>>& kept) {
  if (value.IsString()) return AVSValue(strings.Save(value.AsString()));
  if (!value.IsArray()) return value;
  auto storage = std::make_unique<std::vector<AVSValue>>();
  storage->reserve(static_cast<size_t>(value.ArraySize()));
  for (int i = 0; i < value.ArraySize(); ++i) {
    storage->push_back(KeepValue(value[i], strings, kept));
  }
  AVSValue array(storage->data(), static_cast<int>(storage->size()));
  kept.push_back(std::move(storage));
  return array;
}

}  // namespace

bool ScriptEnvironment::SetVar(const char* name, const AVSValue& val) {
  if (name == nullptr) return false;
  std::lock_guard<std::mutex> lock(state_mutex_);
  AVSValue kept = KeepValue(val, strings_, kept_arrays_);
  // True when the variable is new, false when an existing one was replaced.
  return vars_.insert_or_assign(Lowered(name), kept).second;
}

bool ScriptEnvironment::SetGlobalVar(const char* name, const AVSValue& val) {
  if (name == nullptr) return false;
  std::lock_guard<std::mutex> lock(state_mutex_);
  AVSValue kept = KeepValue(val, strings_, kept_arrays_);
  return global_vars_.insert_or_assign(Lowered(name), kept).second;
}

void ScriptEnvironment::PushContext(int) {}
void ScriptEnvironment::PopContext() {}

void ScriptEnvironment::SetExtraPitch(int bytes) { extra_pitch_ = bytes; }
void ScriptEnvironment::SetFrameFill(int byte) { frame_fill_ = byte < 0 ? -1 : (byte & 255); }

PVideoFrame ScriptEnvironment::NewVideoFrame(const VideoInfo& vi, int align) {
  FrameLayout layout;
  std::string error = ComputeLayout(vi, align, extra_pitch_, &layout);
  if (!error.empty()) ThrowError("%s", error.c_str());
  return AdoptFrame(frames_.NewFrame(layout, frame_fill_));
}

PVideoFrame ScriptEnvironment::NewFrameLike(const VideoFrame& frame) {
  VideoInfo vi{};
  vi.pixel_type = frame.pixel_type;
  vi.height = frame.height;
  const int bytes = vi.BitsPerPixel() / 8;
  vi.width = vi.IsPlanar() || bytes == 0 ? frame.row_size : frame.row_size / bytes;
  return NewVideoFrame(vi, kMinimumAlignment);
}

bool ScriptEnvironment::MakeWritable(PVideoFrame* pvf) {
  if (pvf == nullptr || !*pvf || (*pvf)->IsWritable()) return false;
  const VideoFrame& old = *pvf->get();
  PVideoFrame copy = NewFrameLike(old);
  uint8_t* base = copy->vfb->data;
  BitBlt(copy->GetWritePtr(), copy->pitch, old.GetReadPtr(), old.pitch, old.row_size, old.height);
  if (copy->pitchUV != 0) {
    const uint8_t* old_base = old.vfb->data;
    BitBlt(base + copy->offsetU, copy->pitchUV, old_base + old.offsetU, old.pitchUV, old.row_sizeUV,
           old.heightUV);
    BitBlt(base + copy->offsetV, copy->pitchUV, old_base + old.offsetV, old.pitchUV, old.row_sizeUV,
           old.heightUV);
  }
  *pvf = copy;
  return true;
}

void ScriptEnvironment::BitBlt(uint8_t* dstp, int dst_pitch, const uint8_t* srcp, int src_pitch,
                               int row_size, int height) {
  if (dstp == nullptr || srcp == nullptr || row_size <= 0 || height <= 0) return;
  if (dst_pitch == row_size && src_pitch == row_size) {
    std::memcpy(dstp, srcp, static_cast<size_t>(row_size) * height);
    return;
  }
  for (int y = 0; y < height; ++y) {
    std::memcpy(dstp + static_cast<ptrdiff_t>(y) * dst_pitch,
                srcp + static_cast<ptrdiff_t>(y) * src_pitch, static_cast<size_t>(row_size));
  }
}

void ScriptEnvironment::AtExit(ShutdownFunc function, void* user_data) {
  if (function == nullptr) return;
  std::lock_guard<std::mutex> lock(state_mutex_);
  at_exit_.emplace_back(function, user_data);
}

void ScriptEnvironment::CheckVersion(int version) {
  if (version > AVISYNTH_INTERFACE_VERSION) {
    ThrowError("Plugin was designed for a later version of Avisynth (%d)", version);
  }
}

PVideoFrame ScriptEnvironment::MakeView(const PVideoFrame& src, const FrameView& view) {
  VideoFrame* frame = nullptr;
  std::string error = frames_.NewView(*src.get(), view, &frame);
  if (!error.empty()) ThrowError("%s", error.c_str());
  return AdoptFrame(frame);
}

PVideoFrame ScriptEnvironment::Subframe(PVideoFrame src, int rel_offset, int new_pitch,
                                        int new_row_size, int new_height) {
  if (!src) ThrowError("Subframe: no source frame");
  return MakeView(src, FrameView{rel_offset, new_pitch, new_row_size, new_height});
}

PVideoFrame ScriptEnvironment::SubframePlanar(PVideoFrame src, int rel_offset, int new_pitch,
                                              int new_row_size, int new_height, int rel_offsetU,
                                              int rel_offsetV, int new_pitchUV) {
  if (!src) ThrowError("SubframePlanar: no source frame");
  if (src->pitchUV == 0) ThrowError("SubframePlanar: the source frame is not planar");
  return MakeView(src, FrameView{rel_offset, new_pitch, new_row_size, new_height, true, rel_offsetU,
                                 rel_offsetV, new_pitchUV});
}

int ScriptEnvironment::SetMemoryMax(int mem) {
  // Recorded and answered, not enforced: the pool holds only the frames in use.
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (mem > 0) memory_max_mb_ = mem;
  return memory_max_mb_;
}

int ScriptEnvironment::SetWorkingDir(const char* newdir) {
  // Kept per environment instead of changing the process's folder, which other threads and
  // environments share. 0 on success, as the host answers.
  if (newdir == nullptr) return -1;
  std::error_code error;
  std::filesystem::path dir =
      std::filesystem::absolute(glyphreel::files::PathOfName(newdir), error);
  if (error || !std::filesystem::is_directory(dir, error)) return -1;
  std::lock_guard<std::mutex> lock(state_mutex_);
  working_dir_ = glyphreel::files::NameOfPath(dir.lexically_normal());
  while (working_dir_.size() > 1 && (working_dir_.back() == '/' || working_dir_.back() == '\\')) {
    working_dir_.pop_back();
  }
  return 0;
}

std::string ScriptEnvironment::WorkingDir() {
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (!working_dir_.empty()) return working_dir_;
  }
  std::error_code error;
  return glyphreel::files::NameOfPath(std::filesystem::current_path(error));
}

void* ScriptEnvironment::ManageCache(int key, void*) {
  // We are the 2.5 environment, and say so to the host's own test for it.
  return key == kIs25EnvironmentKey ? reinterpret_cast<void*>(1) : nullptr;
}

bool ScriptEnvironment::PlanarChromaAlignment(PlanarChromaAlignmentMode key) {
  // Test answers the current state; On and Off set it and answer the state before.
  std::lock_guard<std::mutex> lock(state_mutex_);
  bool before = planar_chroma_alignment_;
  if (key == PlanarChromaAlignmentOn) planar_chroma_alignment_ = true;
  if (key == PlanarChromaAlignmentOff) planar_chroma_alignment_ = false;
  return before;
}

}  // namespace minihost
