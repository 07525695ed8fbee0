// Values crossing between the host and a C plug-in, and the C plug-in's script functions as the
// host calls them.
#include <cstring>
#include <utility>

#include "minihost/c_interface/interface.h"

namespace minihost {
namespace {

IClip* ClipOf(const AVS_Value& value) { return static_cast<IClip*>(value.d.clip); }

AVS_Value Void() {
  AVS_Value v;
  std::memset(&v, 0, sizeof v);
  v.type = AVS_VALUE_VOID;
  return v;
}

// A plain (non-clip, non-array) host value as a C value.
AVS_Value Scalar(const AVSValue& value) {
  AVS_Value v = Void();
  v.type = static_cast<short>(value.Type());
  switch (value.Type()) {
    case 'b':
      v.d.boolean = value.AsBool() ? 1 : 0;
      break;
    case 'i':
      v.d.integer = value.AsInt();
      break;
    case 'f':
      v.d.floating_pt = static_cast<float>(value.AsFloat());
      break;
    case 's':
      v.d.string = value.AsString();
      break;
    default:
      v.type = AVS_VALUE_VOID;
  }
  return v;
}

// A clip value holding its own reference.
AVS_Value ClipValue(IClip* clip) {
  AVS_Value v = Void();
  v.type = AVS_VALUE_CLIP;
  if (clip != nullptr) clip->AddRef();
  v.d.clip = clip;
  return v;
}

struct CFunction {
  AVS_ApplyFunc apply;
  void* user_data;
};

// Drops the one reference a C result holds once the host has its own.
struct ReleasedAfter {
  const AVS_Value& value;
  ~ReleasedAfter() { ReleaseCValue(value); }
};

// How the host calls a C plug-in's script function: arguments it owns and releases after the
// call, a handle made for this call alone, and an error result raised as the host's own error,
// with the plug-in's text as it stands.
AVSValue GLYPHREEL_CDECL CallCFunction(AVSValue args, void* user_data, IScriptEnvironment* env) {
  const CFunction& function = *static_cast<const CFunction*>(user_data);
  auto* host = static_cast<ScriptEnvironment*>(env);
  CArguments c_args(args);
  AVS_ScriptEnvironment call_env(host);
  const AVS_Value result = function.apply(&call_env, c_args.value(), function.user_data);
  ReleasedAfter release{result};
  if (result.type == AVS_VALUE_ERROR) {
    host->ThrowError("%s", result.d.string != nullptr ? result.d.string : "(no message)");
  }
  HostValues values;
  AVSValue value = values.From(result, env);
  if (value.IsArray()) host->ThrowError("a C plug-in's function returned an array");
  return value;
}

}  // namespace

void ReleaseFrame(VideoFrame* frame) {
  if (frame == nullptr) return;
  VideoFrameBuffer* buffer = frame->vfb;  // read while the reference still holds the frame
  if (glyphreel_host_detail::InterlockedSub1(&frame->refcount) == 0) {
    glyphreel_host_detail::InterlockedSub1(&buffer->refcount);
  }
}

AVS_Value ToCValue(const AVSValue& value, IScriptEnvironment* env) {
  if (value.IsArray()) env->ThrowError("this host hands a C plug-in no array values");
  return value.IsClip() ? ClipValue(value.AsClip().get()) : Scalar(value);
}

void ReleaseCValue(const AVS_Value& value) {
  if (value.type == AVS_VALUE_CLIP && ClipOf(value) != nullptr) ClipOf(value)->Release();
}

AVSValue HostValues::From(const AVS_Value& value, IScriptEnvironment* env) {
  switch (value.type) {
    case AVS_VALUE_VOID:
      return AVSValue();
    case AVS_VALUE_CLIP:
      return AVSValue(ClipOf(value));
    case AVS_VALUE_BOOL:
      return AVSValue(value.d.boolean != 0);
    case AVS_VALUE_INT:
      return AVSValue(value.d.integer);
    case AVS_VALUE_FLOAT:
      return AVSValue(value.d.floating_pt);
    case AVS_VALUE_STRING:
      // A copy the environment keeps: what the host is handed it may keep beyond the call.
      return AVSValue(static_cast<const char*>(env->SaveString(value.d.string)));
    case AVS_VALUE_ARRAY: {
      if (value.array_size < 0 || (value.array_size > 0 && value.d.array == nullptr)) {
        env->ThrowError("a C array value of %d elements has none", value.array_size);
      }
      auto elements = std::make_unique<std::vector<AVSValue>>();
      for (int i = 0; i < value.array_size; ++i) elements->push_back(From(value.d.array[i], env));
      AVSValue array(elements->data(), static_cast<int>(elements->size()));
      arrays_.push_back(std::move(elements));
      return array;
    }
    case AVS_VALUE_ERROR:
      env->ThrowError("%s", value.d.string != nullptr ? value.d.string : "(no message)");
      break;
    default:
      env->ThrowError("a C value of unknown type %d", value.type);
  }
  return AVSValue();  // not reached: ThrowError never returns
}

CArguments::CArguments(const AVSValue& args) : top_(Convert(args)) {}

CArguments::~CArguments() {
  for (const auto& array : arrays_) {
    for (const AVS_Value& v : *array) ReleaseCValue(v);
  }
  ReleaseCValue(top_);
}

AVS_Value CArguments::Convert(const AVSValue& value) {
  if (value.IsClip()) return ClipValue(value.AsClip().get());
  if (!value.IsArray()) return Scalar(value);
  auto elements = std::make_unique<std::vector<AVS_Value>>();
  elements->reserve(static_cast<size_t>(value.ArraySize()));
  for (int i = 0; i < value.ArraySize(); ++i) elements->push_back(Convert(value[i]));
  AVS_Value v = Void();
  v.type = AVS_VALUE_ARRAY;
  v.array_size = static_cast<short>(elements->size());
  v.d.array = elements->data();
  arrays_.push_back(std::move(elements));
  return v;
}

const char* AddCFunction(ScriptEnvironment& env, const char* name, const char* params,
                         AVS_ApplyFunc apply, void* user_data) {
  if (apply == nullptr) return env.SaveString("avs_add_function: no function to call");
  auto record = std::make_shared<CFunction>(CFunction{apply, user_data});
  try {
    env.AddPlainFunction(name, params, CallCFunction, record.get(), record);
  } catch (const AvisynthError& error) {
    return error.msg;
  }
  return nullptr;
}

}  // namespace minihost
