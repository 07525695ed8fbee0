#pragma once
// The 2.5 script call's arguments as the creation reads them.
#include "host/avisynth.h"
#include "plugin/creation/creation.h"

namespace glyphreel {

// A clip element takes a reference of its own, dropped with the arguments.
CreationArguments ArgumentsOf(const AVSValue& args);

}  // namespace glyphreel
