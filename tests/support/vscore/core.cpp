/*
 * Loads plug-in modules into a small core, records what they register, and calls their functions
 * with checked arguments. Building the core fills its function table with traps and then puts real
 * functions over the slots it supports. LoadPlugin passes a VSPlugin record to the module's entry,
 * whose callbacks fill it in or add load errors; Call later finds the function in that record and
 * runs it with the table. Results come back as counted handles. Node handles must go before their
 * Core, because releasing the last reference calls the filter's free function with the core and
 * its table.
 */
#include "support/vscore/core.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "support/vscore/core_objects.h"

namespace glyphreel::vscore {

namespace {

// The major version sits above bit 16 and the minor below it, so this is 4.2. Both function tables
// report it, and ConfigPlugin takes its minor part as the highest it accepts.
constexpr int kCoreApiVersion = (4 << 16) | 2;

// The module loader, as plain as the core's: dlopen(RTLD_LAZY) on Linux (local, as Python loads
// the core itself), LoadLibrary on Windows.
#if defined(_WIN32)
void* OpenModule(const std::string& path, std::string& error) {
  // The flag makes Windows look for the module's own dependencies in the module's folder first;
  // this is defined only for an absolute path.
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) error = "error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}
void* FindSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void CloseModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
#else
void* OpenModule(const std::string& path, std::string& error) {
  // With lazy binding, a function the module needs but cannot find shows up at its first call and
  // not as a load error here.
  void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (module == nullptr) error = dlerror();
  return module;
}
void* FindSymbol(void* module, const char* name) { return dlsym(module, name); }
void CloseModule(void* module) { dlclose(module); }
#endif
// Treats the table as a plain run of pointers, which holds only while VSAPI has nothing but
// function pointers in it.
constexpr int kTableSlots = sizeof(VSAPI) / sizeof(void*);

// Each slot gets its own instance, so the message can name the slot that was called. Slots count
// from 0 in table order: slot 3 is the fourth pointer of VSAPI.
template <int N>
void GLYPHREEL_VS_CC Trap() {
  std::fprintf(stderr, "stand-in VapourSynth core: the plug-in called slot %d, which it lacks\n",
               N);
  std::abort();
}

// Overwrites the whole table, so it has to run before any real function is put in.
template <int... N>
void FillTraps(VSAPI& api, std::integer_sequence<int, N...>) {
  const VSUnusedSlot traps[] = {&Trap<N>...};
  static_assert(sizeof(traps) == sizeof(VSAPI), "one trap a slot");
  std::memcpy(&api, traps, sizeof(traps));
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [a-zA-Z][a-zA-Z0-9_]*, and lower case throughout when `lower_only`.
bool ValidName(const std::string& name, bool lower_only = false) {
  // The first character must be a letter, so "blur_2" passes while "_blur" and "2blur" fail;
  // "Blur" fails only with `lower_only`.
  if (name.empty() || !IsLetter(name[0])) return false;
  for (char c : name) {
    if (!(IsLetter(c) || IsDigit(c) || c == '_') || (lower_only && c >= 'A' && c <= 'Z')) {
      return false;
    }
  }
  return true;
}

// Only records the reason. The entry keeps running after a refusal, and LoadPlugin turns the
// plug-in down afterwards if the list is not empty.
void Refuse(VSPlugin* plugin, const std::string& why) { plugin->load_errors.push_back(why); }

int GLYPHREEL_VS_CC PluginApiVersion() { return kCoreApiVersion; }

int GLYPHREEL_VS_CC ConfigPlugin(const char* identifier, const char* ns, const char* full_name,
                                 int plugin_version, int api_version, int flags, VSPlugin* plugin) {
  // The comma expression records the reason first and then gives 0, the failure result, as do the
  // other refusals in these callbacks.
  if (plugin->configured) return Refuse(plugin, "configPlugin called twice"), 0;
  const int major = api_version >> 16;
  const int minor = api_version & 0xFFFF;
  // A plug-in built for an older minor version is accepted, a newer one is not: 4.0 to 4.2 pass,
  // 4.3 and 3.6 are refused.
  if (major != 4 || minor > (kCoreApiVersion & 0xFFFF)) {
    return Refuse(plugin, "API version " + std::to_string(major) + "." + std::to_string(minor) +
                              " is not supported"),
           0;
  }
  // The null tests come before ValidName because building a std::string from a null pointer is
  // undefined.
  if (identifier == nullptr || *identifier == '\0' || ns == nullptr || !ValidName(ns, true) ||
      full_name == nullptr || flags != 0) {
    return Refuse(plugin, "configPlugin: a malformed identifier, namespace, name or flags"), 0;
  }
  // Reached only when the checks above passed, so after a refused configPlugin the
  // registerFunction calls are refused too.
  plugin->configured = true;
  plugin->identifier = identifier;
  plugin->ns = ns;
  plugin->full_name = full_name;
  plugin->version = plugin_version;
  plugin->api_version = api_version;
  return 1;
}

int GLYPHREEL_VS_CC RegisterFunction(const char* name, const char* args, const char* return_type,
                                     VSPublicFunction create, void* data, VSPlugin* plugin) {
  if (!plugin->configured) return Refuse(plugin, "registerFunction before configPlugin"), 0;
  VSPlugin::Function function;
  std::vector<VSPlugin::Parameter> returns;
  // The return type must follow the same grammar as the arguments: "clip:vnode;" passes,
  // "clip:vnode" without the semicolon does not. The parsed list is dropped and the text itself is
  // kept.
  if (name == nullptr || !ValidName(name) || args == nullptr ||
      !ParseArguments(args, function.parameters) || return_type == nullptr ||
      !ParseArguments(return_type, returns) || create == nullptr) {
    return Refuse(plugin, std::string("registerFunction: malformed ") +
                              (name != nullptr ? name : "(no name)")),
           0;
  }
  // Names are compared with case, so "Blur" and "blur" can stand side by side. Call relies on
  // there being no exact duplicates.
  for (const VSPlugin::Function& f : plugin->functions) {
    if (f.name == name) return Refuse(plugin, std::string("a second function ") + name), 0;
  }
  function.name = name;
  function.return_type = return_type;
  function.create = create;
  function.data = data;
  plugin->functions.push_back(std::move(function));
  return 1;
}

void GLYPHREEL_VS_CC LogMessage(int type, const char* message, VSCore* core) {
  // Filters may log from several threads at once, while Log() copies the same list under this
  // lock.
  std::lock_guard<std::mutex> lock(core->log_lock);
  core->log.push_back(std::to_string(type) + ": " + (message != nullptr ? message : ""));
}

int GLYPHREEL_VS_CC ApiVersion() { return kCoreApiVersion; }

// No conversion is made: an int given for a "float" parameter does not match. The types "anode",
// "aframe" and "func" can be registered, but no value matches them here.
bool TypeMatches(const std::string& type, ValueType value) {
  return (type == "int" && value == ValueType::Int) ||
         (type == "float" && value == ValueType::Float) ||
         (type == "data" && value == ValueType::Data) ||
         (type == "vnode" && value == ValueType::Node) ||
         (type == "vframe" && value == ValueType::Frame);
}

// The core's checks of a call's arguments against the registration, or "" when they pass.
std::string ArgumentRefusal(const VSPlugin::Function& function, const VSMap& in) {
  // Unknown names are gathered into one message, and they are reported before missing or mistyped
  // arguments.
  std::string unknown;
  for (const auto& item : in.items) {
    bool known = false;
    for (const VSPlugin::Parameter& p : function.parameters) known = known || p.name == item.first;
    if (!known) unknown += (unknown.empty() ? "" : ", ") + item.first;
  }
  if (!unknown.empty()) return function.name + ": no argument(s) named " + unknown;
  for (const VSPlugin::Parameter& p : function.parameters) {
    auto it = in.items.find(p.name);
    // An absent optional argument passes, so the plug-in has to supply the default itself.
    if (it == in.items.end()) {
      if (!p.optional) return function.name + ": argument " + p.name + " is required";
      continue;
    }
    for (const Value& v : it->second) {
      if (!TypeMatches(p.type, v.type)) {
        return function.name + ": argument " + p.name + " is not of the correct type";
      }
    }
    // Setting the same key twice in Arguments stores two values, which only a parameter registered
    // with "[]" accepts.
    if (!p.array && it->second.size() != 1) {
      return function.name + ": argument " + p.name + " takes one value, not " +
             std::to_string(it->second.size());
    }
  }
  return "";
}

// Holds its own reference to the one frame for as long as the node lives; StillFree drops it.
struct StillInstance {
  VSVideoInfo vi;
  Frame frame;
};

const VSFrame* GLYPHREEL_VS_CC StillGetFrame(int, int reason, void* instance, void**,
                                             VSFrameContext*, VSCore*, const VSAPI*) {
  if (reason != arInitial) return nullptr;
  // The caller frees what it receives, so each request gets a reference of its own. The frame
  // number can be ignored because GetFrame has already refused anything but 0 for a one-frame
  // clip.
  return AddFrameRef(static_cast<StillInstance*>(instance)->frame.get());
}

void GLYPHREEL_VS_CC StillFree(void* instance, VSCore*, const VSAPI*) {
  delete static_cast<StillInstance*>(instance);
}

// Returns a new frame whose single reference belongs to the caller. A format it cannot fill ends
// the process, since that is a mistake in the test and not in the plug-in.
VSFrame* FilledFrame(VSCore* core, uint32_t format_id, int width, int height,
                     const Core::Sample& sample) {
  VSVideoFormat format{};
  if (!FormatFromId(format_id, format) || format.sampleType != stInteger ||
      format.bytesPerSample > 2) {
    std::fprintf(stderr, "stand-in VapourSynth core: no 8- or 16-bit format 0x%08X\n", format_id);
    std::abort();
  }
  VSFrame* frame = core->api.newVideoFrame(&format, width, height, nullptr, core);
  for (int p = 0; p < format.numPlanes; ++p) {
    uint8_t* rows = core->api.getWritePtr(frame, p);
    const ptrdiff_t stride = core->api.getStride(frame, p);
    // Sizes are asked per plane, so `sample` gets coordinates of the plane itself: with a
    // horizontal subsampling of 1 and a width of 640, x runs from 0 to 319 in plane 1.
    for (int y = 0; y < core->api.getFrameHeight(frame, p); ++y) {
      for (int x = 0; x < core->api.getFrameWidth(frame, p); ++x) {
        const uint8_t value = sample(p, x, y);
        if (format.bytesPerSample == 1) {
          rows[y * stride + x] = value;
        } else {
          // 257 is 0x101, which repeats the byte in both halves: 0 stays 0, 128 becomes 32896 and
          // 255 becomes 65535, the full 16-bit range.
          const uint16_t wide = uint16_t(value * 257);
          std::memcpy(rows + y * stride + 2 * x, &wide, 2);
        }
      }
    }
  }
  return frame;
}

}  // namespace

void FillApi(VSAPI& api) {
  // The traps must come first; the steps below replace slots one by one, and a slot none of them
  // sets keeps its trap.
  FillTraps(api, std::make_integer_sequence<int, kTableSlots>());
  FillMapSlots(api);
  FillFrameSlots(api);
  api.logMessage = LogMessage;
  api.getAPIVersion = ApiVersion;
}

void FillPluginApi(VSPLUGINAPI& api) {
  api.getAPIVersion = PluginApiVersion;
  api.configPlugin = ConfigPlugin;
  api.registerFunction = RegisterFunction;
}

// Reads entries of the form name:type[]:opt; and appends them to `parameters`.
// "clip:vnode;r:int[]:opt;" gives a required vnode "clip" and an optional int array "r". Empty
// text is valid and adds nothing. On failure the entries read so far remain in the vector, so
// callers must discard it.
bool ParseArguments(const std::string& text, std::vector<VSPlugin::Parameter>& parameters) {
  static const char* const kTypes[] = {"int",   "float",  "data",   "vnode",
                                       "anode", "vframe", "aframe", "func"};
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find(';', at);
    if (end == std::string::npos) return false;  // every entry ends in ';'
    const std::string entry = text.substr(at, end - at);
    const size_t colon = entry.find(':');
    if (colon == std::string::npos) return false;
    VSPlugin::Parameter p;
    p.name = entry.substr(0, colon);
    std::string type = entry.substr(colon + 1);
    // The suffixes are cut from the end, ":opt" before "[]". In "int:opt[]" the first test finds
    // nothing, "int:opt" is left after the second, and the entry is refused as an unknown type.
    if (type.size() > 4 && type.compare(type.size() - 4, 4, ":opt") == 0) {
      p.optional = true;
      type.resize(type.size() - 4);
    }
    if (type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0) {
      p.array = true;
      type.resize(type.size() - 2);
    }
    bool known = false;
    for (const char* t : kTypes) known = known || type == t;
    if (!ValidName(p.name) || !known) return false;
    for (const VSPlugin::Parameter& other : parameters) {
      if (other.name == p.name) return false;
    }
    p.type = type;
    parameters.push_back(p);
    at = end + 1;
  }
  return true;
}

// Handles.

Node& Node::operator=(Node&& other) noexcept {
  // After the swap `other` holds the node this handle had, and releases it when it is destroyed or
  // assigned from in turn.
  std::swap(node_, other.node_);
  return *this;
}
Node::~Node() { FreeNode(node_); }
const VSVideoInfo& Node::info() const { return node_->vi; }
int Node::filter_mode() const { return node_->filter_mode; }

Frame& Frame::operator=(Frame&& other) noexcept {
  std::swap(frame_, other.frame_);
  return *this;
}
Frame::~Frame() { FreeFrame(frame_); }
int Frame::width() const { return frame_->width; }
int Frame::height() const { return frame_->height; }
uint32_t Frame::format_id() const {
  // Packs the fields as format ids do: family 3, sample type 0, 8 bits and subsampling 1 and 1
  // give 0x30080101.
  const VSVideoFormat& f = frame_->format;
  return (uint32_t(f.colorFamily) << 28) | (uint32_t(f.sampleType) << 24) |
         (uint32_t(f.bitsPerSample) << 16) | (uint32_t(f.subSamplingW) << 8) |
         uint32_t(f.subSamplingH);
}
uint8_t Frame::At(int plane, int x, int y) const {
  const VSFrame::Plane& p = frame_->planes[plane];
  // The plane's memory begins with guard bytes, so row 0 starts at kGuardBytes. Neither the plane
  // nor the coordinates are checked here.
  return p.memory[static_cast<size_t>(VSFrame::kGuardBytes + y * p.stride + x)];
}
ptrdiff_t Frame::stride(int plane) const { return frame_->planes[plane].stride; }
int64_t Frame::IntProperty(const char* key, int64_t missing) const {
  auto it = frame_->properties->items.find(key);
  // Only the first value under the key counts, and a value of another type is treated as if the
  // key were absent.
  if (it == frame_->properties->items.end() || it->second.front().type != ValueType::Int) {
    return missing;
  }
  return it->second.front().integer;
}
Frame Frame::FrameProperty(const char* key) const {
  auto it = frame_->properties->items.find(key);
  if (it == frame_->properties->items.end() || it->second.front().type != ValueType::Frame) {
    return Frame();
  }
  // The new reference lets the returned frame outlive the frame it was read from.
  return Frame(AddFrameRef(it->second.front().frame->frame));
}
int Frame::PropertyCount() const { return static_cast<int>(frame_->properties->items.size()); }

Arguments::Arguments() : map_(CreateMap()) {}
Arguments::~Arguments() { FreeMap(map_); }
// The moved-from object gets a fresh map, so `map_` still points to one when it is freed or filled
// again.
Arguments::Arguments(Arguments&& other) noexcept : map_(other.map_) { other.map_ = CreateMap(); }
Arguments&& Arguments::Data(const char* key, const std::string& text) {
  Value v{ValueType::Data};
  v.data = text;
  v.data_hint = dtUtf8;
  // Appends, so repeated calls with one key build an array in call order.
  map_->items[key].push_back(std::move(v));
  // Nothing is moved yet; this only lets the chained expression initialise Core::Call's by-value
  // parameter.
  return std::move(*this);
}
Arguments&& Arguments::Int(const char* key, int64_t value) {
  Value v{ValueType::Int};
  v.integer = value;
  map_->items[key].push_back(std::move(v));
  return std::move(*this);
}
Arguments&& Arguments::Float(const char* key, double value) {
  Value v{ValueType::Float};
  v.real = value;
  map_->items[key].push_back(std::move(v));
  return std::move(*this);
}
Arguments&& Arguments::Clip(const char* key, const Node& clip) {
  Value v{ValueType::Node};
  // `clip` must not be empty, because AddNodeRef counts up without a null test.
  v.node = std::make_shared<NodeRef>(AddNodeRef(clip.get()));
  map_->items[key].push_back(std::move(v));
  return std::move(*this);
}

// The core.

Core::Core() : core_(new VSCore()) {}

Core::~Core() { delete core_; }

std::string Core::LoadPlugin(const std::string& path) {
  std::string error;
  void* module = OpenModule(path, error);
  if (module == nullptr) return "Failed to load " + path + ": " + error;
  auto entry = reinterpret_cast<VSPluginInit2>(FindSymbol(module, "VapourSynthPluginInit2"));
  if (entry == nullptr) {
    CloseModule(module);
    return "No entry point found in " + path;
  }
  auto plugin = std::make_unique<VSPlugin>();
  plugin->path = path;
  plugin->module = module;
  entry(plugin.get(), &core_->plugin_api);
  // Comes after any refusal the callbacks recorded. As the first entry is the one reported, a
  // failed configPlugin still shows its own reason.
  if (!plugin->configured) Refuse(plugin.get(), "the entry never called configPlugin");
  for (const auto& other : core_->plugins) {
    if (other->identifier == plugin->identifier || other->ns == plugin->ns) {
      Refuse(plugin.get(),
             "Plugin " + path + " already loaded (" + other->identifier + ") from " + other->path);
    }
  }
  // One bad registration is enough to refuse the whole plug-in. The text is copied first because
  // the record owning it is destroyed before the module closes.
  if (!plugin->load_errors.empty()) {
    std::string why = plugin->load_errors.front();
    plugin.reset();
    CloseModule(module);
    return why;
  }
  core_->plugins.push_back(std::move(plugin));
  return "";
}

const VSPlugin* Core::PluginNamed(const std::string& ns) const {
  for (const auto& plugin : core_->plugins) {
    if (plugin->ns == ns) return plugin.get();
  }
  return nullptr;
}

std::string Core::DescribePlugin(const std::string& ns) const {
  const VSPlugin* plugin = PluginNamed(ns);
  if (plugin == nullptr) return "(not loaded)";
  // The argument text is rebuilt from the parsed parameters, one function a line, such as
  // "Blur(clip:vnode;r:int[]:opt;) -> clip:vnode;".
  std::string text = plugin->identifier + " " + plugin->ns + " '" + plugin->full_name + "' v" +
                     std::to_string(plugin->version) + " api " +
                     std::to_string(plugin->api_version >> 16) + "." +
                     std::to_string(plugin->api_version & 0xFFFF);
  for (const VSPlugin::Function& f : plugin->functions) {
    text += "\n" + f.name + "(";
    for (const VSPlugin::Parameter& p : f.parameters) {
      text += p.name + ":" + p.type + (p.array ? "[]" : "") + (p.optional ? ":opt" : "") + ";";
    }
    text += ") -> " + f.return_type;
  }
  return text;
}

CallResult Core::Call(const std::string& ns, const std::string& function, Arguments arguments) {
  CallResult result;
  const VSPlugin* plugin = PluginNamed(ns);
  if (plugin == nullptr) {
    result.error = "There is no namespace named " + ns;
    return result;
  }
  const VSPlugin::Function* found = nullptr;
  for (const VSPlugin::Function& f : plugin->functions) {
    if (f.name == function) found = &f;
  }
  if (found == nullptr) {
    result.error = "Function '" + function + "' not found in " + plugin->identifier;
    return result;
  }
  result.error = ArgumentRefusal(*found, *arguments.map());
  if (!result.error.empty()) return result;

  VSMap* out = CreateMap();
  {
    // The arguments live only during the call: a plug-in that keeps a pointer into them reads
    // freed memory afterwards, which the sanitizers report.
    Arguments in = std::move(arguments);
    found->create(in.map(), out, found->data, core_, &core_->api);
  }
  // An error wins over a clip: whatever else is in `out` is then released with the map.
  if (out->has_error) {
    result.error = out->error;
  } else {
    int error = 0;
    // The node comes with a reference of its own, which the handle adopts, so the clip survives
    // FreeMap. A function that returns no "clip" leaves both the error and the clip empty.
    VSNode* clip = core_->api.mapGetNode(out, "clip", 0, &error);
    if (clip != nullptr) result.clip = Node(clip);
  }
  FreeMap(out);
  return result;
}

Frame Core::GetFrame(const Node& clip, int n, std::string* error) {
  char message[1024] = "";
  // The qualifier is needed because the member of the same name hides the free function. Messages
  // longer than 1023 characters are cut.
  const VSFrame* frame = vscore::GetFrame(n, clip.get(), message, sizeof message);
  if (error != nullptr) *error = frame != nullptr ? "" : message;
  return Frame(frame);
}

std::vector<Frame> Core::GetFrames(const Node& clip, const std::vector<int>& order, int threads,
                                   std::vector<std::string>* errors) {
  // Both vectors have their full size before the threads start, so each thread writes to its own
  // elements and nothing is reallocated.
  std::vector<Frame> frames(order.size());
  std::vector<std::string> messages(order.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      // The atomic counter hands out each index once. With 5 entries and 2 threads, 0 to 4 are
      // worked on, and the values 5 and 6 end the two loops.
      for (size_t i = next++; i < order.size(); i = next++) {
        frames[i] = GetFrame(clip, order[i], &messages[i]);
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  if (errors != nullptr) *errors = std::move(messages);
  return frames;
}

Node Core::StillClip(uint32_t format_id, int width, int height, const Sample& sample,
                     const Sample* alpha, uint32_t alpha_format, int alpha_width,
                     int alpha_height) {
  auto instance = std::make_unique<StillInstance>();
  VSFrame* frame = FilledFrame(core_, format_id, width, height, sample);
  if (alpha != nullptr) {
    VSFrame* mask = FilledFrame(core_, alpha_format, alpha_width < 0 ? width : alpha_width,
                                alpha_height < 0 ? height : alpha_height, *alpha);
    // The property map takes over the mask's reference, so the mask is not freed here.
    core_->api.mapConsumeFrame(core_->api.getFramePropertiesRW(frame), "_Alpha", mask, maReplace);
  }
  instance->frame = Frame(frame);
  instance->vi.format = frame->format;
  // createVideoFilter accepts a frame rate only as a reduced fraction, which 24/1 is.
  instance->vi.fpsNum = 24;
  instance->vi.fpsDen = 1;
  instance->vi.width = width;
  instance->vi.height = height;
  instance->vi.numFrames = 1;
  VSMap* out = CreateMap();
  core_->api.createVideoFilter(out, "StillClip", &instance->vi, StillGetFrame, StillFree,
                               fmParallel, nullptr, 0, instance.get(), core_);
  int error = 0;
  VSNode* node = core_->api.mapGetNode(out, "clip", 0, &error);
  // When the filter is refused there is no node, so `instance` still owns the data and frees it on
  // return, and the caller gets an empty Node.
  if (node != nullptr) instance.release();  // the node frees it now
  FreeMap(out);
  return Node(node);
}

std::vector<std::string> Core::Log() const {
  std::lock_guard<std::mutex> lock(core_->log_lock);
  return core_->log;
}

const VSAPI* Core::api() const { return &core_->api; }

// The three counters are read one after another, so compare results only while no other thread
// makes or frees objects.
Alive AliveNow() { return {Live().frames.load(), Live().nodes.load(), Live().maps.load()}; }

}  // namespace glyphreel::vscore

VSCore::VSCore() {
  glyphreel::vscore::FillApi(api);
  glyphreel::vscore::FillPluginApi(plugin_api);
}

// Modules stay loaded until the core goes, as the real core keeps them.
VSCore::~VSCore() {
  // The module handle is copied out and the record destroyed before the module is closed, the same
  // order LoadPlugin keeps for a refused plug-in.
  for (auto& plugin : plugins) {
    void* module = plugin->module;
    plugin.reset();
    glyphreel::vscore::CloseModule(module);
  }
}
