#pragma once
// Parameter strings and how a call is fitted to them, the way the host's script language does:
// one type letter per parameter (c clip, i int, f float, b bool, s string, . anything), '+' after
// a letter for one or more, '*' for zero or more, and a bracketed name before the letter making
// the parameter optional and nameable ("s[DFdir]s[tileset]c").
#include <memory>
#include <string>
#include <vector>

#include "host/avisynth.h"

namespace minihost {

struct Parameter {
  std::string name;  // empty when unnamed, also for "[]i"
  char type = 'v';   // c i f b s .
  char repeat = 0;   // 0, '+' or '*'
  bool optional = false;
};

// False when the text is not a parameter string (unknown letter, unclosed bracket, a repeat mark
// without a letter).
bool ParseParameters(const char* text, std::vector<Parameter>* out);

// One argument of a call; `name` is null for a positional one.
struct CallArgument {
  const char* name;
  const AVSValue* value;
};

// Whether a value may be passed for a parameter of this type letter. An int passes for a float.
bool Fits(const AVSValue& value, char type);

// How the host chooses among registrations of one name: the positional arguments must fit the
// parameters in order by type; named arguments only need a parameter of their name (compared
// without regard to case). Their types are checked later, by Bind, with no second choice.
bool Accepts(const std::vector<Parameter>& params, const std::vector<CallArgument>& args);

// The argument array handed to the function: one element per parameter, undefined where an
// optional parameter was not given; a repeated parameter gets an array element of its own.
struct Binding {
  std::vector<AVSValue> elements;
  // Storage of the repeated parameters' arrays, which `elements` point into.
  std::vector<std::unique_ptr<std::vector<AVSValue>>> repeated;
};

// Fills `out` for a call that Accepts took. Returns the script error for a named argument of the
// wrong type or one given twice, else an empty text.
std::string Bind(const std::vector<Parameter>& params, const std::vector<CallArgument>& args,
                 const char* function_name, Binding* out);

}  // namespace minihost
