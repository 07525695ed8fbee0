#pragma once
// A stand-in for the VapourSynth core, our own code written from the interface's facts, for the
// tests of the plug-in's VapourSynth face. It loads a module and calls its entry as the core
// does, checks a call's argument names, types and required arguments before the plug-in sees
// them, refuses the clip properties the real core refuses, hands out frames with padded strides
// and sentinel bytes around every row, asks a filter for frames from several threads at once
// when its mode allows, and counts every map, node and frame alive.
//
// What it cannot check as the real core does: its loader is a plain dlopen (no autoload folders,
// manifests or AVX2 variants), its scheduler is a plain thread pool with no frame cache, and the
// texts of its own refusals are its own (only those the interface's facts give are the core's).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/vapoursynth.h"

namespace glyphreel::vscore {

// Counted handles on the core's objects, released when they go.
class Node {
 public:
  Node() = default;
  explicit Node(VSNode* adopted) : node_(adopted) {}
  Node(Node&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
  Node& operator=(Node&& other) noexcept;
  ~Node();
  VSNode* get() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }
  const VSVideoInfo& info() const;
  int filter_mode() const;

 private:
  VSNode* node_ = nullptr;
};

class Frame {
 public:
  Frame() = default;
  explicit Frame(const VSFrame* adopted) : frame_(adopted) {}
  Frame(Frame&& other) noexcept : frame_(other.frame_) { other.frame_ = nullptr; }
  Frame& operator=(Frame&& other) noexcept;
  ~Frame();
  const VSFrame* get() const { return frame_; }
  explicit operator bool() const { return frame_ != nullptr; }

  int width() const;
  int height() const;
  uint32_t format_id() const;
  // Sample (x, y) of an 8-bit plane, y counted from the top; the frame's padding is never read.
  uint8_t At(int plane, int x, int y) const;
  ptrdiff_t stride(int plane) const;
  // A frame property: an int, or the frame stored under `key`; absent gives `missing`.
  int64_t IntProperty(const char* key, int64_t missing = -1) const;
  Frame FrameProperty(const char* key) const;
  int PropertyCount() const;

 private:
  const VSFrame* frame_ = nullptr;
};

// The arguments of one call, as a script passes them. Each setter hands the arguments on, so a
// call can be written in one expression.
class Arguments {
 public:
  Arguments();
  ~Arguments();
  Arguments(Arguments&&) noexcept;
  Arguments&& Data(const char* key, const std::string& text);
  Arguments&& Int(const char* key, int64_t value);
  Arguments&& Float(const char* key, double value);
  Arguments&& Clip(const char* key, const Node& clip);  // the map takes its own reference
  VSMap* map() const { return map_; }

 private:
  VSMap* map_;
};

struct CallResult {
  std::string error;  // "" when the call succeeded
  Node clip;          // the "clip" the call returned, if any
};

class Core {
 public:
  Core();
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // core.std.LoadPlugin(path): "" when the module loaded, else why the core refused it.
  std::string LoadPlugin(const std::string& path);
  // The loaded plug-in with this namespace, or nullptr.
  const VSPlugin* PluginNamed(const std::string& ns) const;
  // The identifier, full name, version and API version the plug-in configured itself with,
  // and its functions' registration strings ("Name(args) -> return type").
  std::string DescribePlugin(const std::string& ns) const;

  // core.NS.Function(**arguments); the arguments are consumed.
  CallResult Call(const std::string& ns, const std::string& function, Arguments arguments);

  // One frame as a script's get_frame(n) asks for it: the frame, or the error it ended with.
  Frame GetFrame(const Node& clip, int n, std::string* error = nullptr);
  // Every frame of `order` asked for by `threads` threads at once (a frame's slot holds an empty
  // Frame when it failed, its message in `errors`).
  std::vector<Frame> GetFrames(const Node& clip, const std::vector<int>& order, int threads,
                               std::vector<std::string>* errors = nullptr);

  // A clip of one frame made by a filter of this core, as a script's own clip would be:
  // `sample(plane, x, y)` gives each 8-bit sample; `alpha`, when given, a Gray8 frame of the same
  // size in the frame property _Alpha (or, to test what a plug-in makes of a broken one, a frame
  // of another format or size). Samples of 16-bit formats are the 8-bit value times 257.
  using Sample = std::function<uint8_t(int plane, int x, int y)>;
  Node StillClip(uint32_t format_id, int width, int height, const Sample& sample,
                 const Sample* alpha = nullptr, uint32_t alpha_format = kVSFormatGray8,
                 int alpha_width = -1, int alpha_height = -1);

  // What the plug-in logged through logMessage.
  std::vector<std::string> Log() const;

  const VSAPI* api() const;
  VSCore* core() const { return core_; }

 private:
  VSCore* core_;
};

// Whether frames are filled with marker bytes when made and their padding checked when a filter
// returns them (on by default). A benchmark turns it off, so that it times the plug-in rather
// than the checks.
void SetFrameChecks(bool on);

// Objects alive in the process now.
struct Alive {
  int frames, nodes, maps;
  bool operator==(const Alive& o) const {
    return frames == o.frames && nodes == o.nodes && maps == o.maps;
  }
};
Alive AliveNow();

}  // namespace glyphreel::vscore
