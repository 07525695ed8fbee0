/*
 * Turns a parameter string into a list of parameters and fits calls to that list in two passes.
 * Accepts answers whether a call fits and changes nothing; Bind then builds the values. Both go
 * through WalkPositional, so they share out the positional arguments identically. Bind ignores the
 * walk's result and uses FindNamed's index unchecked, so it must be given only a call that Accepts
 * took with the same parameters.
 */
#include "minihost/signature.h"

#include <strings.h>

#include <cstring>

namespace minihost {
namespace {

// strchr also finds the terminating zero of the list, hence the separate test for it.
bool IsTypeLetter(char c) { return std::strchr("cifbs.", c) != nullptr && c != '\0'; }

// An empty parameter name matches nothing, not even an empty argument name.
bool SameName(const std::string& a, const char* b) {
  return !a.empty() && strcasecmp(a.c_str(), b) == 0;
}

// Index of the parameter called `name`, or -1.
int FindNamed(const std::vector<Parameter>& params, const char* name) {
  for (size_t i = 0; i < params.size(); ++i) {
    if (SameName(params[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// An undefined positional value leaves an optional parameter as if it had not been given.
bool FitsPositional(const AVSValue& value, const Parameter& p) {
  return value.Defined() ? Fits(value, p.type) : p.optional;
}

// Walks the positional arguments over the parameters in order. Calls take(parameter, indices of
// its arguments) for each parameter reached; false when the arguments do not fit.
template <typename Take>
bool WalkPositional(const std::vector<Parameter>& params, const std::vector<CallArgument>& args,
                    Take take) {
  // Named arguments may stand between positional ones; they are stepped over here and left to
  // Bind.
  auto next_positional = [&](size_t from) {
    while (from < args.size() && args[from].name != nullptr) ++from;
    return from;
  };
  size_t p = 0;
  size_t a = next_positional(0);
  while (a < args.size()) {
    if (p >= params.size()) return false;
    const Parameter& param = params[p];
    if (param.repeat != 0) {
      std::vector<size_t> taken;
      // Greedy, with no backtracking: for "c+c" and two clips the first parameter takes both, the
      // second is left without one, and the call is refused. An undefined value ends the run.
      while (a < args.size() && args[a].value->Defined() && Fits(*args[a].value, param.type)) {
        taken.push_back(a);
        a = next_positional(a + 1);
      }
      if (param.repeat == '+' && taken.empty()) return false;
      // With '*' the list may be empty; the argument that did not fit is then tried against the
      // next parameter.
      take(p, taken);
    } else {
      if (!FitsPositional(*args[a].value, param)) return false;
      take(p, std::vector<size_t>{a});
      a = next_positional(a + 1);
    }
    ++p;
  }
  // What is left must be optional: bracketed, or zero-or-more.
  for (; p < params.size(); ++p) {
    if (!params[p].optional && params[p].repeat != '*') return false;
  }
  return true;
}

}  // namespace

bool ParseParameters(const char* text, std::vector<Parameter>* out) {
  out->clear();
  if (text == nullptr) return false;
  const char* s = text;
  // One parameter per turn: "s[tileset]c" gives an unnamed required 's', then an optional 'c'
  // named "tileset". On failure the parameters already read stay in the output.
  while (*s != '\0') {
    Parameter p;
    if (*s == '[') {
      const char* close = std::strchr(s, ']');
      if (close == nullptr) return false;
      p.name.assign(s + 1, close);
      p.optional = true;
      s = close + 1;
    }
    if (!IsTypeLetter(*s)) return false;
    p.type = *s++;
    if (*s == '+' || *s == '*') p.repeat = *s++;
    out->push_back(std::move(p));
  }
  return true;
}

// An undefined value fits no letter, '.' included. Apart from the int passed for a float, the type
// must match exactly, so a float is refused for 'i'.
bool Fits(const AVSValue& value, char type) {
  switch (type) {
    case '.':
      return value.Defined();
    case 'f':
      return value.IsFloat();
    default:
      return value.Type() == type;
  }
}

bool Accepts(const std::vector<Parameter>& params, const std::vector<CallArgument>& args) {
  for (const CallArgument& a : args) {
    if (a.name != nullptr && FindNamed(params, a.name) < 0) return false;
  }
  return WalkPositional(params, args, [](size_t, const std::vector<size_t>&) {});
}

std::string Bind(const std::vector<Parameter>& params, const std::vector<CallArgument>& args,
                 const char* function_name, Binding* out) {
  out->elements.assign(params.size(), AVSValue());
  out->repeated.clear();
  std::vector<bool> given(params.size(), false);
  WalkPositional(params, args, [&](size_t p, const std::vector<size_t>& taken) {
    given[p] = true;
    if (params[p].repeat == 0) {
      out->elements[p] = *args[taken[0]].value;
      return;
    }
    auto storage = std::make_unique<std::vector<AVSValue>>();
    // The vector sits on the heap, so its values stay in place when the owning pointer moves into
    // `repeated`, and the array element goes on pointing at them.
    storage->reserve(taken.size());
    for (size_t a : taken) storage->push_back(*args[a].value);
    out->elements[p] = AVSValue(storage->data(), static_cast<int>(storage->size()));
    out->repeated.push_back(std::move(storage));
  });
  for (size_t p = 0; p < params.size(); ++p) {
    // The walk stops once the arguments run out, so a '*' parameter after that point gets its
    // empty array here. It is not marked as given.
    if (params[p].repeat == '*' && !given[p]) out->elements[p] = AVSValue(nullptr, 0);
  }
  for (const CallArgument& a : args) {
    // An undefined named value counts as not passed, so it is neither type-checked nor taken for a
    // duplicate.
    if (a.name == nullptr || !a.value->Defined()) continue;
    int p = FindNamed(params, a.name);
    // For "[a]i" called with 5 and a=6, the walk has already marked parameter 0, so the named
    // value is an error instead of replacing the 5.
    if (given[p]) {
      return std::string("Script error: the named argument \"") + a.name + "\" to " +
             function_name + " was passed more than once";
    }
    if (!Fits(*a.value, params[p].type)) {
      return std::string("Script error: the named argument \"") + a.name + "\" to " +
             function_name + " had the wrong type (passed '" + a.value->Type() + "')";
    }
    given[p] = true;
    out->elements[p] = *a.value;
  }
  return std::string();
}

}  // namespace minihost
