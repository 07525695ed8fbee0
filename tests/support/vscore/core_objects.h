#pragma once
// The stand-in core's own objects behind the opaque types of the VapourSynth interface. Only the
// stand-in's files include this; tests use core.h.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/vapoursynth.h"

namespace glyphreel::vscore {

// How many objects of each kind are alive in the process, so a test can tell that a call
// released what it took. Process-wide, since the interface makes maps without naming a core.
struct LiveCounts {
  std::atomic<int> frames{0};
  std::atomic<int> nodes{0};
  std::atomic<int> maps{0};
};
LiveCounts& Live();
bool FrameChecks();

// A reference held by a map entry, released when the entry goes.
struct NodeRef {
  VSNode* node = nullptr;
  explicit NodeRef(VSNode* n) : node(n) {}
  NodeRef(const NodeRef& other);
  NodeRef& operator=(const NodeRef&) = delete;
  ~NodeRef();
};
struct FrameRef {
  const VSFrame* frame = nullptr;
  explicit FrameRef(const VSFrame* f) : frame(f) {}
  FrameRef(const FrameRef& other);
  FrameRef& operator=(const FrameRef&) = delete;
  ~FrameRef();
};

// One element of a map key: exactly one of these is set, by `type`.
enum class ValueType { Int, Float, Data, Node, Frame };
struct Value {
  explicit Value(ValueType t) : type(t) {}
  ValueType type;
  int64_t integer = 0;
  double real = 0;
  std::string data;  // kept NUL-terminated by std::string
  int data_hint = dtUnknown;
  std::shared_ptr<NodeRef> node;
  std::shared_ptr<FrameRef> frame;
};

}  // namespace glyphreel::vscore

struct VSMap {
  VSMap();
  ~VSMap();
  VSMap(const VSMap&) = delete;
  VSMap& operator=(const VSMap&) = delete;

  std::map<std::string, std::vector<glyphreel::vscore::Value>> items;
  bool has_error = false;
  std::string error;
};

struct VSFrame {
  VSFrame(const VSVideoFormat& format, int width, int height);
  ~VSFrame();

  struct Plane {
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
    std::vector<uint8_t> memory;  // guard, rows a stride apart, guard
    uint8_t* rows() { return memory.data() + kGuardBytes; }
  };
  // Every byte outside a plane's rows holds kSentinel; rows hold kFreshByte until written.
  static constexpr uint8_t kSentinel = 0xA5;
  static constexpr uint8_t kFreshByte = 0xCD;
  static constexpr int kGuardBytes = 64;
  // The real core pads rows to 32 or 64 bytes; this one to 64.
  static constexpr int kStrideAlignment = 64;

  // Whether every byte outside the rows still holds kSentinel.
  bool GuardsIntact() const;

  std::atomic<int> refs{1};
  VSVideoFormat format;
  int width;
  int height;
  Plane planes[3];
  std::unique_ptr<VSMap> properties;
};

struct VSNode {
  VSNode(VSCore* owner, const VSVideoInfo& info, std::string filter_name, VSFilterGetFrame get,
         VSFilterFree release, int mode, void* instance);
  ~VSNode();

  VSCore* core;
  std::atomic<int> refs{1};
  VSVideoInfo vi;
  std::string name;
  VSFilterGetFrame get_frame;
  VSFilterFree free_instance;
  int filter_mode;
  void* instance_data;
  std::mutex one_at_a_time;  // for the modes that must not be entered from two threads
};

struct VSFrameContext {
  bool has_error = false;
  std::string error;
};

struct VSPlugin {
  struct Parameter {
    std::string name;
    std::string type;  // int, float, data, vnode, anode, vframe, func
    bool array = false;
    bool optional = false;
  };
  struct Function {
    std::string name;
    std::vector<Parameter> parameters;
    std::string return_type;
    VSPublicFunction create = nullptr;
    void* data = nullptr;
  };

  std::string path;
  void* module = nullptr;
  bool configured = false;
  std::string identifier;
  std::string ns;
  std::string full_name;
  int version = 0;
  int api_version = 0;
  std::vector<Function> functions;
  std::vector<std::string> load_errors;  // what the core refuses while the entry runs
};

struct VSCore {
  VSCore();
  ~VSCore();

  VSAPI api{};
  VSPLUGINAPI plugin_api{};
  std::vector<std::unique_ptr<VSPlugin>> plugins;
  std::mutex log_lock;
  std::vector<std::string> log;
};

namespace glyphreel::vscore {

// The core's table with every slot this stand-in provides; every other slot aborts, naming its
// number, so a plug-in that calls one shows at once.
void FillApi(VSAPI& api);
void FillMapSlots(VSAPI& api);
void FillFrameSlots(VSAPI& api);
void FillPluginApi(VSPLUGINAPI& api);

// Parses "name:type[:opt];..." into `parameters`; false for anything malformed.
bool ParseArguments(const std::string& text, std::vector<VSPlugin::Parameter>& parameters);

// The API functions the stand-in's own files call on each other.
VSMap* CreateMap();
void FreeMap(VSMap* map);
void FreeNode(VSNode* node);
void FreeFrame(const VSFrame* frame);
VSNode* AddNodeRef(VSNode* node);
const VSFrame* AddFrameRef(const VSFrame* frame);
const VSFrame* GetFrame(int n, VSNode* node, char* error_message, int size);
bool FormatFromId(uint32_t id, VSVideoFormat& format);

}  // namespace glyphreel::vscore
