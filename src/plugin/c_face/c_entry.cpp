// The plug-in's C face: the C entry point, which registers the script function, the creation
// callback behind it, and the filter through which the host reads the movie clip. It only
// translates; the creation routine and the movie clip decide. No exception leaves any function
// here: the C interface hears of failures as error values and through the filter's error.
#include <memory>
#include <string>
#include <utility>

#include "clip/movie_clip.h"
#include "host/avisynth_c.h"
#include "plugin/c_face/c_arguments.h"
#include "plugin/c_face/c_creation_host.h"
#include "plugin/c_face/c_host_functions.h"
#include "plugin/c_face/kept_messages.h"
#include "plugin/c_face/own_frame_tables.h"
#include "plugin/creation/avisynth_faces.h"
#include "plugin/creation/creation.h"
#include "plugin/creation/face_export.h"

namespace glyphreel {

namespace {

// What the filter's callbacks read: the clip, the one message a frame can fail with before it is
// drawn, made once because the host keeps only the pointer, and the messages of frames that
// failed while they were drawn, kept for the same reason.
struct CFilterState {
  std::unique_ptr<const MovieClip> movie;
  std::string unfit_picture_message;
  mutable KeptMessages failures;
};

constexpr char kUnkeptMessage[] = "Glyphreel: the host could not keep the error message";

const CHostFunctions& Host() { return FindCHostFunctions(); }

// The message of the failure being handled, kept where the host can read it after get_frame
// returns. The host's threads share the filter's one error field, so a thread may read the text
// another thread put there: every text stays for as long as the filter lives.
const char* KeptFrameFailureMessage(const CFilterState& state, int n) noexcept {
  try {
    return state.failures.Keep(FrameFailureMessage(n, state.movie->properties()));
  } catch (...) {
    return kUnexpectedFrameFailure;
  }
}

// The host's threads share the filter's one error field: it is written as one word.
void SetFilterError(AVS_FilterInfo* fi, const char* message) {
  __atomic_store_n(&fi->error, message, __ATOMIC_RELEASE);
}

const CFilterState& StateOf(const AVS_FilterInfo* fi) {
  return *static_cast<const CFilterState*>(fi->user_data);
}

AVS_VideoFrame* AVSC_CC GetFrame(AVS_FilterInfo* fi, int n) {
  AVS_VideoFrame* frame = nullptr;
  const CFilterState& state = StateOf(fi);
  try {
    frame = Host().avs_new_video_frame_a(fi->env, &fi->vi, 16);
    uint8_t* pixels = frame ? Host().avs_get_write_ptr_p(frame, AVS_DEFAULT_PLANE) : nullptr;
    const int row_size = frame ? Host().avs_get_row_size_p(frame, AVS_DEFAULT_PLANE) : 0;
    const int height = frame ? Host().avs_get_height_p(frame, AVS_DEFAULT_PLANE) : 0;
    if (!state.movie->CanDrawInto(pixels, row_size, height)) {
      if (frame) Host().avs_release_video_frame(frame);
      SetFilterError(fi, state.unfit_picture_message.c_str());
      return nullptr;
    }
    state.movie->DrawFrame(n, {pixels, Host().avs_get_pitch_p(frame, AVS_DEFAULT_PLANE)});
    return frame;
  } catch (...) {
    if (frame) Host().avs_release_video_frame(frame);
    SetFilterError(fi, KeptFrameFailureMessage(state, n));
    return nullptr;
  }
}

int AVSC_CC GetParity(AVS_FilterInfo*, int) { return 0; }

int AVSC_CC GetAudio(AVS_FilterInfo* fi, void* buf, int64_t, int64_t count) {
  StateOf(fi).movie->FillSilence(buf, count);
  return 0;
}

// Drawing only reads the clip, so the host's threads may share one instance.
int AVSC_CC SetCacheHints(AVS_FilterInfo*, int cachehints, int) {
  return cachehints == AVS_CACHE_GET_MTMODE ? AVS_MT_NICE_FILTER : 0;
}

void AVSC_CC FreeFilter(AVS_FilterInfo* fi) {
  delete static_cast<CFilterState*>(fi->user_data);
  fi->user_data = nullptr;
}

// A source filter around the movie clip, returned as a clip value holding the one reference.
AVS_Value FilterValue(std::unique_ptr<const MovieClip> movie, AVS_ScriptEnvironment* env) {
  auto state = std::make_unique<CFilterState>();
  state->unfit_picture_message = movie->UnfitPictureMessage();
  state->movie = std::move(movie);
  AVS_Value none{};
  none.type = AVS_VALUE_VOID;
  AVS_FilterInfo* fi = nullptr;
  AVS_Clip* clip = Host().avs_new_c_filter(env, &fi, none, 0);
  if (clip == nullptr || fi == nullptr) {
    if (clip != nullptr) Host().avs_release_clip(clip);
    const char* error = Host().avs_get_error ? Host().avs_get_error(env) : nullptr;
    throw HostError(error != nullptr ? error : "Glyphreel: the host made no filter for the clip");
  }
  SetVideoInfo(state->movie->properties(), AVS_CS_BGR32, AVS_SAMPLE_INT16, fi->vi);
  fi->get_frame = GetFrame;
  fi->get_parity = GetParity;
  fi->get_audio = GetAudio;
  fi->set_cache_hints = SetCacheHints;
  fi->free_filter = FreeFilter;
  fi->user_data = state.release();
  AVS_Value result{};
  Host().avs_set_to_clip(&result, clip);
  Host().avs_release_clip(clip);
  return result;
}

AVS_Value ErrorValue(AVS_ScriptEnvironment* env, const std::string& message) {
  AVS_Value error{};
  error.type = AVS_VALUE_ERROR;
  // The host keeps only the pointer.
  const char* kept = Host().avs_save_string(env, message.c_str(), -1);
  error.d.string = kept != nullptr ? kept : kUnkeptMessage;
  return error;
}

AVS_Value AVSC_CC CreateGlyphreel(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  try {
    if (const char* missing = Host().FirstMissing()) {
      return ErrorValue(env, std::string("Glyphreel: this host has no ") + missing +
                                 ", which the plug-in needs (AviSynth 2.6 or later)");
    }
    CreationArguments arguments = ArgumentsOf(args, Host(), env);
    CCreationHost host(Host(), env);
    return FilterValue(CreateMovieClip(std::move(arguments), host), env);
  } catch (...) {
    try {
      return ErrorValue(env, CreationFailureMessage());
    } catch (...) {
      AVS_Value error{};
      error.type = AVS_VALUE_ERROR;
      error.d.string = kOutOfMemoryWhileOpening;
      return error;
    }
  }
}

}  // namespace

}  // namespace glyphreel

// Tileset: the clip form is registered first and the string form second, as the 2.5 face does;
// both share one callback, which tells them apart by the argument's type. A host without the
// functions the plug-in needs still gets the function, which then says what is missing.
extern "C" GLYPHREEL_EXPORT const char* AVSC_CC avisynth_c_plugin_init(AVS_ScriptEnvironment* env) {
  // Every refusal is a caught exception: the module must find its own frames first.
  glyphreel::KeepOwnFrameTables();
  try {
    const glyphreel::CHostFunctions& host = glyphreel::FindCHostFunctions();
    if (host.avs_add_function == nullptr) {
      return "Glyphreel: the host's C functions (avs_add_function) were not found";
    }
    host.avs_add_function(env, glyphreel::kFunctionName, glyphreel::kParamsWithClipTileset,
                          glyphreel::CreateGlyphreel, nullptr);
    host.avs_add_function(env, glyphreel::kFunctionName, glyphreel::kParamsWithPathTileset,
                          glyphreel::CreateGlyphreel, nullptr);
    return glyphreel::kPluginDescription;
  } catch (...) {
    return "Glyphreel: unexpected failure while registering the plug-in";
  }
}
