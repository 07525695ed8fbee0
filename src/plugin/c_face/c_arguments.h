#pragma once
// The C script call's arguments as the creation reads them.
#include "host/avisynth_c.h"
#include "plugin/c_face/c_host_functions.h"
#include "plugin/creation/creation.h"

namespace glyphreel {

// A clip element takes a reference of its own, dropped with the arguments; `env` is the one the
// creation callback was given.
CreationArguments ArgumentsOf(const AVS_Value& args, const CHostFunctions& host,
                              AVS_ScriptEnvironment* env);

}  // namespace glyphreel
