// Script functions: registration, the choice among registrations of one name, and the two ways
// a chosen function is called (our own filters plainly, 2.5 plug-in functions as the real host
// calls them).
#include <strings.h>

#include "minihost/script_environment.h"
#include "minihost/signature.h"

namespace minihost {

struct ScriptEnvironment::Registration {
  std::string name;
  std::vector<Parameter> params;
  ApplyFunc apply;
  void* user_data;
  bool plugin25;  // registered through AddFunction while a plug-in's entry point ran
  int entry_tag;  // which entry point was running; 0 for functions registered at other times
  std::shared_ptr<const void> owner;
};

void ScriptEnvironment::AddFunction(const char* name, const char* params, ApplyFunc apply,
                                    void* user_data) {
  Register(name, params, apply, user_data, true, nullptr);
}

void ScriptEnvironment::AddPlainFunction(const char* name, const char* params, ApplyFunc apply,
                                         void* user_data, std::shared_ptr<const void> owner) {
  Register(name, params, apply, user_data, false, std::move(owner));
}

void ScriptEnvironment::Register(const char* name, const char* params, ApplyFunc apply,
                                 void* user_data, bool plugin25,
                                 std::shared_ptr<const void> owner) {
  if (name == nullptr || *name == '\0' || apply == nullptr) {
    ThrowError("AddFunction: a function needs a name and a callback");
  }
  auto r = std::make_shared<Registration>();
  if (!ParseParameters(params, &r->params)) {
    ThrowError("AddFunction: the parameter string \"%s\" of %s is malformed",
               params != nullptr ? params : "(null)", name);
  }
  r->name = name;
  r->apply = apply;
  r->user_data = user_data;
  r->owner = std::move(owner);
  std::lock_guard<std::mutex> lock(functions_mutex_);
  const bool in_entry = entry_thread_ == std::this_thread::get_id();
  r->plugin25 = plugin25 && in_entry;
  r->entry_tag = in_entry ? entry_tag_ : 0;
  functions_.push_back(std::move(r));
}

std::vector<ScriptEnvironment::RegistrationPtr> ScriptEnvironment::FindRegistrations(
    const char* name) {
  std::vector<RegistrationPtr> found;
  std::lock_guard<std::mutex> lock(functions_mutex_);
  // The last registered is tried first.
  for (auto it = functions_.rbegin(); it != functions_.rend(); ++it) {
    if (strcasecmp((*it)->name.c_str(), name) == 0) found.push_back(*it);
  }
  return found;
}

bool ScriptEnvironment::FunctionExists(const char* name) {
  return name != nullptr && !FindRegistrations(name).empty();
}

AVSValue ScriptEnvironment::Invoke(const char* name, const AVSValue args,
                                   const char* const* arg_names) {
  if (name == nullptr) throw NotFound();
  std::vector<RegistrationPtr> candidates = FindRegistrations(name);
  if (candidates.empty() && Autoload()) candidates = FindRegistrations(name);
  if (candidates.empty()) throw NotFound();

  // `args` is the one argument, or an array of them; `arg_names` has one entry per argument.
  std::vector<CallArgument> call;
  const int count = args.IsArray() ? args.ArraySize() : 1;
  for (int i = 0; i < count; ++i) {
    call.push_back({arg_names != nullptr ? arg_names[i] : nullptr, &args[i]});
  }
  for (const RegistrationPtr& r : candidates) {
    if (!Accepts(r->params, call)) continue;
    Binding binding;
    std::string error = Bind(r->params, call, r->name.c_str(), &binding);
    if (!error.empty()) ThrowError("%s", error.c_str());
    return r->plugin25 ? ApplyAs25(*r, binding) : Apply(*r, binding);
  }
  ThrowError("Script error: Invalid arguments to function '%s'.", name);
}

AVSValue ScriptEnvironment::Apply(const Registration& chosen, const Binding& binding) {
  AVSValue array(binding.elements.data(), static_cast<int>(binding.elements.size()));
  return chosen.apply(array, chosen.user_data, this);
}

// The real host on Linux x86-64, step by step: its own array of host-owned values; a deep copy of
// it passed by value; that copy destroyed deeply after the call; then one Release on every clip
// of its own array, meant for Win32, where the plug-in's destructor of the copy frees nothing;
// then its own array dropped. So every clip argument loses one reference per call, and a 2.5
// plug-in balances that by taking one at the start of its callback. We do the same on the
// error path too, so a balancing plug-in that raises an error neither leaks nor loses a count.
AVSValue ScriptEnvironment::ApplyAs25(const Registration& chosen, const Binding& binding) {
  std::vector<AVSValue> host_array(binding.elements);
  struct AfterCall {
    std::vector<AVSValue>& host_array;
    std::vector<AVSValue> deep_copy;
    ~AfterCall() {
      deep_copy.clear();
      deep_copy.shrink_to_fit();
      for (const AVSValue& v : host_array) {
        IClip* clip = v.AsClip().get();
        if (clip != nullptr) clip->Release();
      }
    }
  } after{host_array, host_array};
  AVSValue by_value(after.deep_copy.data(), static_cast<int>(after.deep_copy.size()));
  return chosen.apply(by_value, chosen.user_data, this);
}

AVSValue ScriptEnvironment::Call(const char* name, const std::vector<Argument>& args) {
  std::vector<AVSValue> values;
  std::vector<const char*> names;
  bool named = false;
  for (const Argument& a : args) {
    values.push_back(a.value.IsString() ? AVSValue(SaveString(a.value.AsString())) : a.value);
    names.push_back(a.name != nullptr ? SaveString(a.name) : nullptr);
    named = named || a.name != nullptr;
  }
  AVSValue array(values.data(), static_cast<int>(values.size()));
  return Invoke(name, array, named ? names.data() : nullptr);
}

const char* ScriptEnvironment::RunPluginEntry(AvisynthPluginInit2Func entry) {
  return RunPluginEntry([this, entry] { return entry(this); });
}

const char* ScriptEnvironment::RunPluginEntry(const std::function<const char*()>& entry) {
  int tag;
  {
    std::lock_guard<std::mutex> lock(functions_mutex_);
    tag = ++entries_run_;
    entry_thread_ = std::this_thread::get_id();
    entry_tag_ = tag;
  }
  auto end_entry = [this](int failed_tag) {
    std::lock_guard<std::mutex> lock(functions_mutex_);
    entry_thread_ = std::thread::id();
    entry_tag_ = 0;
    if (failed_tag == 0) return;
    // A plug-in that failed to load leaves none of its functions behind.
    std::vector<RegistrationPtr> kept;
    for (RegistrationPtr& r : functions_) {
      if (r->entry_tag != failed_tag) kept.push_back(std::move(r));
    }
    functions_.swap(kept);
  };
  try {
    const char* description = entry();
    end_entry(0);
    return description;
  } catch (...) {
    end_entry(tag);
    throw;
  }
}

}  // namespace minihost
