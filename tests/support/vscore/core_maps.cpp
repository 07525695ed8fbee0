// Maps: keys holding one or more values of one type, and an error that replaces everything.
// Reading a key that is not there, or of another type, sets *error; with no `error` to set the
// real core ends the process, and so does this one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/vscore/core_objects.h"

namespace glyphreel::vscore {

// The counters are built on the first call, so a map made while another file's statics are still
// being initialised finds them ready.
LiveCounts& Live() {
  static LiveCounts counts;
  return counts;
}

namespace {

constexpr int kWrongType = 2;
constexpr int kNoSuchIndex = 4;

[[noreturn]] void Fatal(const std::string& what) {
  std::fprintf(stderr, "stand-in VapourSynth core: %s\n", what.c_str());
  std::abort();
}

// The value at (key, index) of the wanted type, or nullptr with *error set.
const Value* Find(const VSMap* map, const char* key, int index, ValueType type, int* error) {
  // The order of the tests matters: the entry must exist before its size is read, and the index
  // must be in range before the element's type is. With one Int under a key, index 1 gives
  // kNoSuchIndex, and index 0 read as Float gives kWrongType.
  int code = peSuccess;
  const Value* found = nullptr;
  auto it = map->items.find(key);
  if (map->has_error || it == map->items.end()) {
    code = peUnset;
  } else if (index < 0 || index >= static_cast<int>(it->second.size())) {
    code = kNoSuchIndex;
  } else if (it->second[static_cast<size_t>(index)].type != type) {
    code = kWrongType;
  } else {
    found = &it->second[static_cast<size_t>(index)];
  }
  // Success is written too, so a caller may reuse one variable for several reads without resetting
  // it.
  if (error != nullptr) {
    *error = code;
  } else if (code != peSuccess) {
    Fatal(std::string("a read of '") + key + "' failed and the caller gave no error to set");
  }
  // The pointer leads into the map's own vector, so a later Set on the same key may invalidate it.
  return found;
}

// Appends `value` under `key`, or makes it the key's only value; refuses another type.
int Set(VSMap* map, const char* key, Value value, int append) {
  // This comes before the lookup below, which would otherwise create an entry under the empty key.
  if (key == nullptr || *key == '\0') return 1;
  std::vector<Value>& values = map->items[key];
  // Looking at the first value is enough, because this test keeps a key to one type. With a single
  // Int stored, appending Data returns 1 and changes nothing, while replacing it with Data
  // succeeds.
  if (append == maAppend && !values.empty() && values.front().type != value.type) return 1;
  if (append != maAppend) values.clear();
  values.push_back(std::move(value));
  return 0;
}

VSMap* GLYPHREEL_VS_CC ApiCreateMap() { return CreateMap(); }
void GLYPHREEL_VS_CC ApiFreeMap(VSMap* map) { FreeMap(map); }

void GLYPHREEL_VS_CC MapSetError(VSMap* map, const char* message) {
  // Dropping the entries also releases the node and frame references they hold. While has_error is
  // set, Find reports peUnset even for a key set afterwards.
  map->items.clear();
  map->has_error = true;
  map->error = message != nullptr ? message : "(no message)";
}

const char* GLYPHREEL_VS_CC MapGetError(const VSMap* map) {
  return map->has_error ? map->error.c_str() : nullptr;
}

// A missing key gives -1.
int GLYPHREEL_VS_CC MapNumElements(const VSMap* map, const char* key) {
  auto it = map->items.find(key);
  return it == map->items.end() ? -1 : static_cast<int>(it->second.size());
}

// The first value speaks for the whole key, since Set refuses to mix types; a missing key gives 0.
int GLYPHREEL_VS_CC MapGetType(const VSMap* map, const char* key) {
  auto it = map->items.find(key);
  if (it == map->items.end() || it->second.empty()) return 0;
  switch (it->second.front().type) {
    case ValueType::Int:
      return 1;
    case ValueType::Float:
      return 2;
    case ValueType::Data:
      return 3;
    case ValueType::Node:
      return 5;
    case ValueType::Frame:
      return 7;
  }
  return 0;
}

// A failed read returns 0, which may also be a stored value, so only *error tells them apart.
int64_t GLYPHREEL_VS_CC MapGetInt(const VSMap* map, const char* key, int index, int* error) {
  const Value* v = Find(map, key, index, ValueType::Int, error);
  return v != nullptr ? v->integer : 0;
}

int GLYPHREEL_VS_CC MapGetIntSaturated(const VSMap* map, const char* key, int index, int* error) {
  const int64_t v = MapGetInt(map, key, index, error);
  // Clamps instead of truncating: 3000000000 becomes 2147483647. The 0 of a failed read passes
  // through unchanged.
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

int GLYPHREEL_VS_CC MapSetInt(VSMap* map, const char* key, int64_t i, int append) {
  Value v{ValueType::Int};
  v.integer = i;
  return Set(map, key, std::move(v), append);
}

double GLYPHREEL_VS_CC MapGetFloat(const VSMap* map, const char* key, int index, int* error) {
  const Value* v = Find(map, key, index, ValueType::Float, error);
  return v != nullptr ? v->real : 0;
}

// The text stays owned by the map. Data with a NUL inside looks shorter through this pointer, so
// its true length has to come from MapGetDataSize.
const char* GLYPHREEL_VS_CC MapGetData(const VSMap* map, const char* key, int index, int* error) {
  const Value* v = Find(map, key, index, ValueType::Data, error);
  return v != nullptr ? v->data.c_str() : nullptr;
}

int GLYPHREEL_VS_CC MapGetDataSize(const VSMap* map, const char* key, int index, int* error) {
  const Value* v = Find(map, key, index, ValueType::Data, error);
  // The terminator is not counted, and failure is -1 because 0 is the length of empty data.
  return v != nullptr ? static_cast<int>(v->data.size()) : -1;
}

int GLYPHREEL_VS_CC MapSetData(VSMap* map, const char* key, const char* data, int size, int type,
                               int append) {
  Value v{ValueType::Data};
  // A negative size means `data` ends at its first NUL; otherwise exactly `size` bytes are copied,
  // NULs included.
  v.data = size < 0 ? std::string(data) : std::string(data, static_cast<size_t>(size));
  v.data_hint = type;
  return Set(map, key, std::move(v), append);
}

VSNode* GLYPHREEL_VS_CC MapGetNode(const VSMap* map, const char* key, int index, int* error) {
  const Value* v = Find(map, key, index, ValueType::Node, error);
  // The caller gets a reference of its own to release, and the map keeps the one it holds.
  return v != nullptr ? AddNodeRef(v->node->node) : nullptr;
}

int GLYPHREEL_VS_CC MapConsumeNode(VSMap* map, const char* key, VSNode* node, int append) {
  Value v{ValueType::Node};
  // NodeRef takes over the caller's reference without adding one. If Set refuses the value, its
  // parameter is destroyed on return and the node is released, so the reference is used up either
  // way.
  v.node = std::make_shared<NodeRef>(node);
  return Set(map, key, std::move(v), append);
}

const VSFrame* GLYPHREEL_VS_CC MapGetFrame(const VSMap* map, const char* key, int index,
                                           int* error) {
  const Value* v = Find(map, key, index, ValueType::Frame, error);
  return v != nullptr ? AddFrameRef(v->frame->frame) : nullptr;
}

int GLYPHREEL_VS_CC MapConsumeFrame(VSMap* map, const char* key, const VSFrame* frame, int append) {
  Value v{ValueType::Frame};
  // Ownership passes as in MapConsumeNode, on refusal too.
  v.frame = std::make_shared<FrameRef>(frame);
  return Set(map, key, std::move(v), append);
}

}  // namespace

// Every NodeRef frees one reference when it dies, so a copy must add its own. Copying a Value only
// shares the shared_ptr and does not come through here.
NodeRef::NodeRef(const NodeRef& other) : node(AddNodeRef(other.node)) {}
NodeRef::~NodeRef() { FreeNode(node); }
FrameRef::FrameRef(const FrameRef& other) : frame(AddFrameRef(other.frame)) {}
FrameRef::~FrameRef() { FreeFrame(frame); }

VSMap* CreateMap() { return new VSMap(); }
void FreeMap(VSMap* map) { delete map; }

void FillMapSlots(VSAPI& api) {
  api.createMap = ApiCreateMap;
  api.freeMap = ApiFreeMap;
  api.mapSetError = MapSetError;
  api.mapGetError = MapGetError;
  api.mapNumElements = MapNumElements;
  api.mapGetType = MapGetType;
  api.mapGetInt = MapGetInt;
  api.mapGetIntSaturated = MapGetIntSaturated;
  api.mapSetInt = MapSetInt;
  api.mapGetFloat = MapGetFloat;
  api.mapGetData = MapGetData;
  api.mapGetDataSize = MapGetDataSize;
  api.mapSetData = MapSetData;
  api.mapGetNode = MapGetNode;
  api.mapConsumeNode = MapConsumeNode;
  api.mapGetFrame = MapGetFrame;
  api.mapConsumeFrame = MapConsumeFrame;
}

}  // namespace glyphreel::vscore

// Counting in the constructor and destructor covers every VSMap, including those a frame owns as
// its properties.
VSMap::VSMap() { ++glyphreel::vscore::Live().maps; }
VSMap::~VSMap() { --glyphreel::vscore::Live().maps; }
