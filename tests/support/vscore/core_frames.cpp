// Frames, formats and nodes as the core keeps them: planes with padded strides and sentinel bytes
// around every row, the core's checks of a new filter's properties, and frames asked of a filter
// the way its mode allows.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "support/vscore/core_objects.h"

namespace glyphreel::vscore {

namespace {

// Shared by the whole process and atomic, because frames are made and checked on several threads.
std::atomic<bool> frame_checks{true};

int FamilyOf(uint32_t id) { return static_cast<int>(id >> 28); }

uint32_t IdOf(const VSVideoFormat& f) {
  return (static_cast<uint32_t>(f.colorFamily) << 28) |
         (static_cast<uint32_t>(f.sampleType) << 24) |
         (static_cast<uint32_t>(f.bitsPerSample) << 16) |
         (static_cast<uint32_t>(f.subSamplingW) << 8) | static_cast<uint32_t>(f.subSamplingH);
}

int GLYPHREEL_VS_CC QueryVideoFormat(VSVideoFormat* format, int family, int sample_type, int bits,
                                     int sub_w, int sub_h, VSCore*) {
  *format = VSVideoFormat{};
  // Integers may have 8 to 32 bits, floats just 16 or 32. Subsampling is a shift from 0 to 4 and
  // must be 0 outside YUV. A refused request leaves the format zeroed.
  const bool integer = sample_type == stInteger && bits >= 8 && bits <= 32;
  const bool real = sample_type == stFloat && (bits == 16 || bits == 32);
  if (family < cfGray || family > cfYUV || !(integer || real) || sub_w < 0 || sub_w > 4 ||
      sub_h < 0 || sub_h > 4 || (family != cfYUV && (sub_w != 0 || sub_h != 0))) {
    return 0;
  }
  format->colorFamily = family;
  format->sampleType = sample_type;
  format->bitsPerSample = bits;
  // Samples take 1, 2 or 4 bytes: 10 bits are stored in 2 bytes, 24 bits in 4.
  format->bytesPerSample = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
  format->subSamplingW = sub_w;
  format->subSamplingH = sub_h;
  format->numPlanes = family == cfGray ? 1 : 3;
  return 1;
}

// Undoes the packing of IdOf: 0x30080101 splits into family 3, type 0, 8 bits and shifts 1 and 1.
// QueryVideoFormat does not use the core, so FormatFromId can pass null.
int GLYPHREEL_VS_CC GetVideoFormatByID(VSVideoFormat* format, uint32_t id, VSCore* core) {
  return QueryVideoFormat(format, FamilyOf(id), static_cast<int>((id >> 24) & 15),
                          static_cast<int>((id >> 16) & 255), static_cast<int>((id >> 8) & 255),
                          static_cast<int>(id & 255), core);
}

int GLYPHREEL_VS_CC GetVideoFormatName(const VSVideoFormat* format, char* buffer) {
  const char* family = format->colorFamily == cfGray  ? "Gray"
                       : format->colorFamily == cfRGB ? "RGB"
                       : format->colorFamily == cfYUV ? "YUV"
                                                      : nullptr;
  if (family == nullptr) return 0;
  // RGB names count the bits of the three planes together: 8 bits a sample gives "RGB24", 32-bit
  // float "RGBS96". The caller's buffer must hold 32 bytes.
  const int bits = format->colorFamily == cfRGB ? format->bitsPerSample * 3 : format->bitsPerSample;
  std::snprintf(buffer, 32, "%s%s%d", family, format->sampleType == stFloat ? "S" : "", bits);
  return 1;
}

VSFrame* GLYPHREEL_VS_CC NewVideoFrame(const VSVideoFormat* format, int width, int height,
                                       const VSFrame* properties_from, VSCore*) {
  VSFrame* frame = new VSFrame(*format, width, height);
  if (properties_from != nullptr) {
    // The list is copied into the new frame, so keys set on one frame later do not appear on the
    // other. The pixels are not copied.
    for (const auto& item : properties_from->properties->items) {
      frame->properties->items.insert(item);
    }
  }
  return frame;
}

void GLYPHREEL_VS_CC ApiFreeFrame(const VSFrame* f) { FreeFrame(f); }
const VSMap* GLYPHREEL_VS_CC PropertiesRO(const VSFrame* f) { return f->properties.get(); }
VSMap* GLYPHREEL_VS_CC PropertiesRW(VSFrame* f) { return f->properties.get(); }

// A plane the frame does not have ends the process with a message, for instance plane 1 of a Gray
// frame, where reading on would give an unused entry.
const VSFrame::Plane& PlaneOf(const VSFrame* f, int plane) {
  if (plane < 0 || plane >= f->format.numPlanes) {
    std::fprintf(stderr, "stand-in VapourSynth core: plane %d of a %d-plane frame\n", plane,
                 f->format.numPlanes);
    std::abort();
  }
  return f->planes[plane];
}

ptrdiff_t GLYPHREEL_VS_CC GetStride(const VSFrame* f, int plane) {
  return PlaneOf(f, plane).stride;
}
const uint8_t* GLYPHREEL_VS_CC GetReadPtr(const VSFrame* f, int plane) {
  return PlaneOf(f, plane).memory.data() + VSFrame::kGuardBytes;
}
uint8_t* GLYPHREEL_VS_CC GetWritePtr(VSFrame* f, int plane) {
  // Called just for its range check; the pointer itself needs the plane without const.
  PlaneOf(f, plane);
  return f->planes[plane].rows();
}
const VSVideoFormat* GLYPHREEL_VS_CC GetVideoFrameFormat(const VSFrame* f) { return &f->format; }
int GLYPHREEL_VS_CC GetFrameWidth(const VSFrame* f, int plane) { return PlaneOf(f, plane).width; }
int GLYPHREEL_VS_CC GetFrameHeight(const VSFrame* f, int plane) { return PlaneOf(f, plane).height; }

// What the core refuses of a filter's properties, or "" when it takes them.
std::string RefusalOf(const VSVideoInfo& vi) {
  if (vi.format.colorFamily == cfUndefined) return "the video format is unset";
  if (vi.fpsNum < 0 || vi.fpsDen < 0) return "the frame rate is negative";
  // 0/0 is let through as a rate that is not fixed. Otherwise the fraction must be reduced: 24/1
  // passes, 48/2 has a common divisor of 2 and is refused, and so is 24/0.
  if ((vi.fpsNum != 0 || vi.fpsDen != 0) &&
      (vi.fpsDen == 0 || std::gcd(vi.fpsNum, vi.fpsDen) != 1)) {
    return "the frame rate " + std::to_string(vi.fpsNum) + "/" + std::to_string(vi.fpsDen) +
           " is not a reduced fraction";
  }
  if (vi.numFrames < 1) return "the clip has " + std::to_string(vi.numFrames) + " frames";
  // Both sizes 0 is allowed and means a clip of varying size, for which MismatchOf skips its size
  // test.
  if ((vi.width == 0) != (vi.height == 0)) return "only one of width and height is 0";
  if (vi.width < 0 || vi.height < 0) return "a negative size";
  return "";
}

void GLYPHREEL_VS_CC CreateVideoFilter(VSMap* out, const char* name, const VSVideoInfo* vi,
                                       VSFilterGetFrame get_frame, VSFilterFree free_instance,
                                       int filter_mode, const VSFilterDependency* dependencies,
                                       int dependency_count, void* instance, VSCore* core) {
  // Later checks overwrite earlier ones, so with several faults the last one found is reported.
  std::string refusal = RefusalOf(*vi);
  if (filter_mode < fmParallel || filter_mode > fmFrameState) refusal = "an unknown filter mode";
  if (dependency_count < 0 || (dependency_count > 0 && dependencies == nullptr)) {
    refusal = "a dependency list that does not match its count";
  }
  if (get_frame == nullptr) refusal = "no getFrame";
  if (!refusal.empty()) {
    // As the real core does: an error in `out`, and the instance left to its owner.
    core->api.mapSetError(out, ("Filter " + std::string(name) + " has " + refusal).c_str());
    return;
  }
  // From here the node owns `instance` and will free it. The map takes over the node's first
  // reference, so nothing is released here.
  VSNode* node = new VSNode(core, *vi, name, get_frame, free_instance, filter_mode, instance);
  core->api.mapConsumeNode(out, "clip", node, maAppend);
}

void GLYPHREEL_VS_CC ApiFreeNode(VSNode* node) { FreeNode(node); }
const VSVideoInfo* GLYPHREEL_VS_CC GetVideoInfo(VSNode* node) { return &node->vi; }

const VSFrame* GLYPHREEL_VS_CC ApiGetFrame(int n, VSNode* node, char* message, int size) {
  return GetFrame(n, node, message, size);
}

// Only notes the error in the request's context; GetFrame reads it once the filter has returned.
void GLYPHREEL_VS_CC SetFilterError(const char* message, VSFrameContext* context) {
  context->has_error = true;
  context->error = message != nullptr ? message : "(no message)";
}

// Why a frame a filter returned does not match what the filter declared, or "".
std::string MismatchOf(const VSFrame* frame, const VSVideoInfo& vi) {
  if (IdOf(frame->format) != IdOf(vi.format)) return "a frame of another format";
  if (vi.width != 0 && (frame->width != vi.width || frame->height != vi.height)) {
    return "a frame of " + std::to_string(frame->width) + "x" + std::to_string(frame->height) +
           " for a clip of " + std::to_string(vi.width) + "x" + std::to_string(vi.height);
  }
  // Done last because it walks through the whole buffer of every plane.
  if (FrameChecks() && !frame->GuardsIntact()) return "a frame written outside its rows";
  return "";
}

}  // namespace

// Change this only while no frames are alive: one made without the checks may sit in reused memory
// whose padding no longer holds the sentinel, and would then fail GuardsIntact.
void SetFrameChecks(bool on) { frame_checks = on; }
bool FrameChecks() { return frame_checks; }

bool FormatFromId(uint32_t id, VSVideoFormat& format) {
  return GetVideoFormatByID(&format, id, nullptr) != 0;
}

VSNode* AddNodeRef(VSNode* node) {
  ++node->refs;
  return node;
}

const VSFrame* AddFrameRef(const VSFrame* frame) {
  // Frames are handed around as const, yet their count has to change, hence the cast.
  ++const_cast<VSFrame*>(frame)->refs;
  return frame;
}

void FreeNode(VSNode* node) {
  // Null is accepted, which lets empty handles be destroyed. Dropping the last reference runs the
  // filter's own free function through ~VSNode.
  if (node != nullptr && --node->refs == 0) delete node;
}

void FreeFrame(const VSFrame* frame) {
  if (frame != nullptr && --const_cast<VSFrame*>(frame)->refs == 0) delete frame;
}

// Returns a frame whose reference the caller must free, or null with the reason in `message`. Both
// are settled before it returns, so nothing stays pending.
const VSFrame* GetFrame(int n, VSNode* node, char* message, int size) {
  auto fail = [&](const std::string& text) -> const VSFrame* {
    if (message != nullptr && size > 0)
      std::snprintf(message, static_cast<size_t>(size), "%s", text.c_str());
    return nullptr;
  };
  // Checked before the filter runs, so a filter never sees a number outside its clip: of a
  // one-frame clip only 0 is valid.
  if (n < 0 || n >= node->vi.numFrames) {
    return fail("frame " + std::to_string(n) + " of a clip of " +
                std::to_string(node->vi.numFrames) + " frames");
  }
  VSFrameContext context;
  void* frame_data = nullptr;
  // In these two modes the filter may not run twice at once. The lock belongs to the node, so
  // other nodes still run meanwhile.
  const bool serial = node->filter_mode == fmUnordered || node->filter_mode == fmFrameState;
  std::unique_lock<std::mutex> lock(node->one_at_a_time, std::defer_lock);
  if (serial) lock.lock();
  // The filter is called once, with arInitial. One that returns null to wait for a later call ends
  // in the "returned no frame" error below.
  const VSFrame* frame = node->get_frame(n, arInitial, node->instance_data, &frame_data, &context,
                                         node->core, &node->core->api);
  // Released before the checks that follow, so scanning the padding does not hold up the next
  // request.
  if (serial) lock.unlock();
  if (frame == nullptr) {
    return fail(context.has_error ? context.error
                                  : node->name + " returned no frame and set no error");
  }
  // A filter must do one or the other. The frame is released here because the caller gets null and
  // could not free it.
  if (context.has_error) {
    FreeFrame(frame);
    return fail(node->name + " set an error and returned a frame: " + context.error);
  }
  const std::string mismatch = MismatchOf(frame, node->vi);
  if (!mismatch.empty()) {
    FreeFrame(frame);
    return fail(node->name + " returned " + mismatch);
  }
  return frame;
}

// Has to run after FillTraps, which would otherwise overwrite these entries.
void FillFrameSlots(VSAPI& api) {
  api.createVideoFilter = CreateVideoFilter;
  api.freeNode = ApiFreeNode;
  api.getVideoInfo = GetVideoInfo;
  api.newVideoFrame = NewVideoFrame;
  api.freeFrame = ApiFreeFrame;
  api.getFramePropertiesRO = PropertiesRO;
  api.getFramePropertiesRW = PropertiesRW;
  api.getStride = GetStride;
  api.getReadPtr = GetReadPtr;
  api.getWritePtr = GetWritePtr;
  api.getVideoFrameFormat = GetVideoFrameFormat;
  api.getFrameWidth = GetFrameWidth;
  api.getFrameHeight = GetFrameHeight;
  api.getVideoFormatName = GetVideoFormatName;
  api.queryVideoFormat = QueryVideoFormat;
  api.getVideoFormatByID = GetVideoFormatByID;
  api.getFrame = ApiGetFrame;
  api.setFilterError = SetFilterError;
}

}  // namespace glyphreel::vscore

using glyphreel::vscore::Live;

namespace {

// Frames are made and destroyed by filters on several threads, so both pool functions lock this.
std::mutex pool_mutex;
std::vector<std::vector<uint8_t>> pooled;  // guarded by pool_mutex

bool TakePooled(size_t bytes, std::vector<uint8_t>& memory) {
  std::lock_guard<std::mutex> lock(pool_mutex);
  for (std::vector<uint8_t>& kept : pooled) {
    // Only a buffer of exactly the same size is reused, which spares any resizing. Its old
    // contents stay as they are.
    if (kept.size() != bytes) continue;
    memory.swap(kept);
    // Moves the spent entry to the end so that it can be popped without shifting the others.
    kept.swap(pooled.back());
    pooled.pop_back();
    return true;
  }
  return false;
}

// A few frames' planes at most, as many as the benchmarks hold at once.
void Pool(std::vector<uint8_t> memory) {
  constexpr size_t kMostPooled = 64;
  std::lock_guard<std::mutex> lock(pool_mutex);
  // Beyond the limit the buffer is simply freed when the parameter goes.
  if (pooled.size() < kMostPooled) pooled.push_back(std::move(memory));
}

}  // namespace

VSFrame::VSFrame(const VSVideoFormat& f, int w, int h)
    : format(f), width(w), height(h), properties(std::make_unique<VSMap>()) {
  ++Live().frames;
  for (int p = 0; p < format.numPlanes; ++p) {
    Plane& plane = planes[p];
    const bool chroma = p > 0 && format.colorFamily == cfYUV;
    // Shifts round down: a width of 5 with a shift of 1 gives chroma planes 2 wide. RGB planes
    // keep the full size.
    plane.width = chroma ? width >> format.subSamplingW : width;
    plane.height = chroma ? height >> format.subSamplingH : height;
    const ptrdiff_t row_bytes = ptrdiff_t{plane.width} * format.bytesPerSample;
    // At least one byte of padding, so a write one past a row always shows.
    plane.stride = (row_bytes / kStrideAlignment + 1) * kStrideAlignment;
    // One guard block lies before the first row and one after the last, besides the padding inside
    // each stride.
    const size_t bytes = static_cast<size_t>(2 * kGuardBytes + plane.stride * plane.height);
    // Without the checks, memory is reused as a core's frame pool reuses it, so that a
    // benchmark does not time fresh pages.
    if (!glyphreel::vscore::FrameChecks() && TakePooled(bytes, plane.memory)) continue;
    // The whole buffer is set to the sentinel and then just the rows are overwritten, which leaves
    // it in the guards and the padding. Samples a filter forgets to write show as kFreshByte.
    plane.memory.assign(bytes, kSentinel);
    for (int y = 0; glyphreel::vscore::FrameChecks() && y < plane.height; ++y) {
      std::memset(plane.rows() + y * plane.stride, kFreshByte, static_cast<size_t>(row_bytes));
    }
  }
}

VSFrame::~VSFrame() {
  --Live().frames;
  if (glyphreel::vscore::FrameChecks()) return;
  for (Plane& plane : planes) {
    // Planes the format does not use have no memory and are skipped.
    if (!plane.memory.empty()) Pool(std::move(plane.memory));
  }
}

bool VSFrame::GuardsIntact() const {
  for (int p = 0; p < format.numPlanes; ++p) {
    const Plane& plane = planes[p];
    const ptrdiff_t row_bytes = ptrdiff_t{plane.width} * format.bytesPerSample;
    for (size_t i = 0; i < plane.memory.size(); ++i) {
      const ptrdiff_t at = static_cast<ptrdiff_t>(i) - kGuardBytes;
      // `at` counts from the first row, so the leading guard is negative. That must be tested
      // first, since a negative remainder would pass as inside a row. With rows of 12 bytes and a
      // stride of 64, offsets 0 to 11 and 64 to 75 are samples, 12 to 63 padding.
      const bool in_rows =
          at >= 0 && at < plane.stride * plane.height && at % plane.stride < row_bytes;
      if (!in_rows && plane.memory[i] != kSentinel) return false;
    }
  }
  return true;
}

VSNode::VSNode(VSCore* owner, const VSVideoInfo& info, std::string filter_name,
               VSFilterGetFrame get, VSFilterFree release, int mode, void* instance)
    : core(owner),
      vi(info),
      name(std::move(filter_name)),
      get_frame(get),
      free_instance(release),
      filter_mode(mode),
      instance_data(instance) {
  ++Live().nodes;
}

VSNode::~VSNode() {
  // The filter's function still gets the core and its table, so both must outlive the node. The
  // count drops afterwards, so a node counts as alive until its instance is released.
  if (free_instance != nullptr) free_instance(instance_data, core, &core->api);
  --Live().nodes;
}
