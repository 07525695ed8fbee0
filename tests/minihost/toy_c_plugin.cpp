// A toy C plug-in for the tests of our host's C side, written as a C plug-in must be: it links
// none of the host, finds the avs_* functions among the program's exports at run time, and lets
// no exception out. It also has a 2.5 entry, so the loader's choice between the two shows.
//   ToyFace()                     "c" here, "2.5" through the 2.5 entry
//   ToyCSum(i, [b]i)              a + b
//   ToyCFail(s)                   an error value with the text "ToyC: <s> (100%)"
//   ToyCInvoke(s name, [arg]s)    what avs_invoke of `name` gives: a clip's width, or the error
//   ToyCInvert(c, [fail_at]i, [nice]b, [env_fail_at]i, [slow]b)
//                                 a filter of its child: every byte inverted; frame fail_at
//                                 fails, frame env_fail_at with what a failed avs_* call left in
//                                 its env; NICE unless nice=false, when it answers SERIALIZED;
//                                 with slow=true each frame takes a millisecond, so that frames
//                                 asked for at once overlap wherever the host lets them
//   ToyCMostAtOnce()              the most frames its filters were making at once, since the
//                                 last time this was asked
//   ToyCLiveFilters()             how many of its filters are alive
//   ToyCVersion(i)                what avs_check_version answers for i, and the error text
// Built a second time with TOY_C_INIT2, when it also exports the 64-bit capable C entry, whose
// ToyFace answers "c2".
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/avisynth.h"
#include "host/avisynth_c.h"

#define TOY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#define TOY_POINTER(name, bytes) name##_fn* p_##name = nullptr;
AVSC_HOST_FUNCTIONS(TOY_POINTER)
#undef TOY_POINTER

int live_filters = 0;
std::atomic<int> in_flight{0};
std::atomic<int> most_at_once{0};

AVS_Value Int(int i) {
  AVS_Value v{};
  v.type = AVS_VALUE_INT;
  v.d.integer = i;
  return v;
}

AVS_Value Text(char type, const char* s) {
  AVS_Value v{};
  v.type = type;
  v.d.string = s;
  return v;
}

const AVS_Value& Arg(const AVS_Value& args, int i) { return args.d.array[i]; }

AVS_Value AVSC_CC Face(AVS_ScriptEnvironment*, AVS_Value, void*) {
  return Text(AVS_VALUE_STRING, "c");
}

AVS_Value AVSC_CC Sum(AVS_ScriptEnvironment*, AVS_Value args, void*) {
  const AVS_Value& b = Arg(args, 1);
  return Int(Arg(args, 0).d.integer + (b.type == AVS_VALUE_INT ? b.d.integer : 0));
}

AVS_Value AVSC_CC Fail(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  char text[200];
  std::snprintf(text, sizeof text, "ToyC: %s (100%%)", Arg(args, 0).d.string);
  return Text(AVS_VALUE_ERROR, p_avs_save_string(env, text, -1));
}

AVS_Value AVSC_CC Invoke(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  const AVS_Value& arg = Arg(args, 1);
  const char* names[] = {"file", "end"};
  AVS_Value elements[] = {arg, Int(0)};
  AVS_Value array{};
  array.type = AVS_VALUE_ARRAY;
  array.array_size = arg.type == AVS_VALUE_VOID ? 0 : 2;
  array.d.array = elements;
  AVS_Value result = p_avs_invoke(env, Arg(args, 0).d.string, array, names);
  AVS_Value answer = result;
  if (result.type == AVS_VALUE_CLIP) {
    AVS_Clip* clip = p_avs_take_clip(result, env);
    answer = Int(p_avs_get_video_info(clip)->width);
    p_avs_release_clip(clip);
  } else if (result.type == AVS_VALUE_ERROR) {
    answer = Text(AVS_VALUE_STRING, result.d.string);
  }
  p_avs_release_value(result);
  return answer;
}

// Threads of this thread-safe filter share its error field, as the interface has it: written as
// one word.
void SetError(AVS_FilterInfo* fi, const char* text) {
  __atomic_store_n(&fi->error, text, __ATOMIC_RELEASE);
}

struct InvertData {
  int fail_at;
  int env_fail_at;
  bool slow;
};

// Counts the frames being made at once while it lives; a slow one lasts a millisecond at least.
struct InFlight {
  explicit InFlight(bool slow) {
    const int now = ++in_flight;
    int most = most_at_once;
    while (now > most && !most_at_once.compare_exchange_weak(most, now)) {
    }
    if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~InFlight() { --in_flight; }
};

AVS_VideoFrame* AVSC_CC InvertFrame(AVS_FilterInfo* fi, int n) {
  const InvertData& data = *static_cast<InvertData*>(fi->user_data);
  const InFlight counted(data.slow);
  if (n == data.env_fail_at) {
    AVS_VideoInfo unknown_format = fi->vi;
    unknown_format.pixel_type = 0;
    if (p_avs_new_video_frame_a(fi->env, &unknown_format, 16) == nullptr) {
      SetError(fi, p_avs_get_error(fi->env));
      return nullptr;
    }
  }
  if (n == data.fail_at) {
    SetError(fi, "ToyC: frame failed on purpose");
    return nullptr;
  }
  AVS_VideoFrame* source = p_avs_get_frame(fi->child, n);
  if (source == nullptr) {
    SetError(fi, p_avs_clip_get_error(fi->child));
    return nullptr;
  }
  AVS_VideoFrame* frame = p_avs_new_video_frame_a(fi->env, &fi->vi, 16);
  unsigned char* out = p_avs_get_write_ptr_p(frame, AVS_DEFAULT_PLANE);
  const unsigned char* in = p_avs_get_read_ptr_p(source, AVS_DEFAULT_PLANE);
  for (int y = 0; y < p_avs_get_height_p(frame, AVS_DEFAULT_PLANE); ++y) {
    for (int x = 0; x < p_avs_get_row_size_p(frame, AVS_DEFAULT_PLANE); ++x) {
      out[y * p_avs_get_pitch_p(frame, 0) + x] =
          static_cast<unsigned char>(255 - in[y * p_avs_get_pitch_p(source, 0) + x]);
    }
  }
  p_avs_release_video_frame(source);
  return frame;
}

int AVSC_CC NoParity(AVS_FilterInfo*, int) { return 0; }
int AVSC_CC NoAudio(AVS_FilterInfo*, void*, int64_t, int64_t) { return 0; }
int AVSC_CC Hints(AVS_FilterInfo*, int hint, int) {
  return hint == AVS_CACHE_GET_MTMODE ? AVS_MT_NICE_FILTER : 0;
}
int AVSC_CC SerialHints(AVS_FilterInfo*, int hint, int) {
  return hint == AVS_CACHE_GET_MTMODE ? AVS_MT_SERIALIZED : 0;
}
void AVSC_CC FreeInvert(AVS_FilterInfo* fi) {
  delete static_cast<InvertData*>(fi->user_data);
  --live_filters;
}

AVS_Value AVSC_CC Invert(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  AVS_FilterInfo* fi = nullptr;
  AVS_Clip* clip = p_avs_new_c_filter(env, &fi, Arg(args, 0), 1);
  ++live_filters;
  const AVS_Value& fail_at = Arg(args, 1);
  const AVS_Value& env_fail_at = Arg(args, 3);
  const AVS_Value& slow = Arg(args, 4);
  fi->user_data = new InvertData{fail_at.type == AVS_VALUE_INT ? fail_at.d.integer : -1,
                                 env_fail_at.type == AVS_VALUE_INT ? env_fail_at.d.integer : -1,
                                 slow.type == AVS_VALUE_BOOL && slow.d.boolean};
  fi->get_frame = InvertFrame;
  fi->get_parity = NoParity;
  fi->get_audio = NoAudio;
  const AVS_Value& nice = Arg(args, 2);
  fi->set_cache_hints = nice.type == AVS_VALUE_BOOL && !nice.d.boolean ? SerialHints : Hints;
  fi->free_filter = FreeInvert;
  AVS_Value result{};
  p_avs_set_to_clip(&result, clip);
  p_avs_release_clip(clip);
  return result;
}

AVS_Value AVSC_CC LiveFilters(AVS_ScriptEnvironment*, AVS_Value, void*) {
  return Int(live_filters);
}

AVS_Value AVSC_CC MostAtOnce(AVS_ScriptEnvironment*, AVS_Value, void*) {
  return Int(most_at_once.exchange(0));
}

AVS_Value AVSC_CC Version(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  char text[200];
  const int answer = p_avs_check_version(env, Arg(args, 0).d.integer);
  const char* error = p_avs_get_error(env);
  std::snprintf(text, sizeof text, "%d %s", answer, error != nullptr ? error : "(none)");
  return Text(AVS_VALUE_STRING, p_avs_save_string(env, text, -1));
}

AVSValue Face25(AVSValue, void*, IScriptEnvironment*) { return "2.5"; }

}  // namespace

TOY_EXPORT const char* AVSC_CC avisynth_c_plugin_init(AVS_ScriptEnvironment* env) {
#define TOY_FIND(name, bytes) p_##name = reinterpret_cast<name##_fn*>(dlsym(RTLD_DEFAULT, #name));
  AVSC_HOST_FUNCTIONS(TOY_FIND)
#undef TOY_FIND
  if (p_avs_add_function == nullptr || p_avs_check_version(env, AVS_INTERFACE_CLASSIC_26) != 0) {
    return "ToyC: this host will not do";
  }
  p_avs_add_function(env, "ToyFace", "", Face, nullptr);
  p_avs_add_function(env, "ToyCSum", "i[b]i", Sum, nullptr);
  p_avs_add_function(env, "ToyCFail", "s", Fail, nullptr);
  p_avs_add_function(env, "ToyCInvoke", "s[arg]s", Invoke, nullptr);
  p_avs_add_function(env, "ToyCInvert", "c[fail_at]i[nice]b[env_fail_at]i[slow]b", Invert, nullptr);
  p_avs_add_function(env, "ToyCMostAtOnce", "", MostAtOnce, nullptr);
  p_avs_add_function(env, "ToyCLiveFilters", "", LiveFilters, nullptr);
  p_avs_add_function(env, "ToyCVersion", "i", Version, nullptr);
  return "ToyC - a test C plug-in";
}

#if defined(TOY_C_INIT2)
namespace {
AVS_Value AVSC_CC Face2(AVS_ScriptEnvironment*, AVS_Value, void*) {
  return Text(AVS_VALUE_STRING, "c2");
}
}  // namespace

TOY_EXPORT const char* AVSC_CC avisynth_c_plugin_init2(AVS_ScriptEnvironment* env) {
  avisynth_c_plugin_init(env);
  p_avs_add_function(env, "ToyFace", "", Face2, nullptr);
  return "ToyC - its 64-bit capable entry";
}
#endif

TOY_EXPORT const char* AvisynthPluginInit2(IScriptEnvironment* env) {
  env->AddFunction("ToyFace", "", Face25, nullptr);
  return "Toy - its 2.5 face";
}
