#include "plugin/c_face/c_host_functions.h"

#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace glyphreel {

namespace {

#if defined(_WIN32)

using Module = HMODULE;

void* Symbol(Module module, const char* name, int stack_bytes) {
  if (FARPROC found = GetProcAddress(module, name)) return reinterpret_cast<void*>(found);
#if !defined(_WIN64)
  // Some 32-bit hosts export a function only under its stdcall decoration.
  const std::string decorated = "_" + std::string(name) + "@" + std::to_string(stack_bytes);
  if (FARPROC found = GetProcAddress(module, decorated.c_str())) {
    return reinterpret_cast<void*>(found);
  }
#else
  (void)stack_bytes;
#endif
  return nullptr;
}

// Already loaded modules only: no reference is taken, none is given back.
Module HostLibrary() { return GetModuleHandleA("avisynth"); }
Module MainProgram() { return GetModuleHandleA(nullptr); }

#else

using Module = void*;

void* Symbol(Module module, const char* name, int) { return dlsym(module, name); }

// Called by the loader with its lock held: it only copies the path (no allocation, nothing that
// could throw through the loader), and the library is opened once the walk is over.
struct FoundLibrary {
  char path[4096];
  bool found;
};

int FindLibavisynth(struct dl_phdr_info* info, size_t, void* data) {
  const char* path = info->dlpi_name;
  if (path == nullptr) return 0;
  const char* slash = std::strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  auto* found = static_cast<FoundLibrary*>(data);
  if (std::strncmp(base, "libavisynth", 11) != 0 || std::strlen(path) >= sizeof found->path) {
    return 0;
  }
  std::memcpy(found->path, path, std::strlen(path) + 1);
  found->found = true;
  return 1;
}

// Only a library that is loaded already (RTLD_NOLOAD): a host that opened it privately, as some
// programs do, still shows here, where the global scope would not. The reference NOLOAD takes is
// kept for the process's life: the functions are used for as long as the plug-in is.
Module HostLibrary() {
  static const char* const kSonames[] = {"libavisynth.so.11", "libavisynth.so.10",
                                         "libavisynth.so.9",  "libavisynth.so.8",
                                         "libavisynth.so.7",  "libavisynth.so"};
  for (const char* soname : kSonames) {
    if (Module module = dlopen(soname, RTLD_NOW | RTLD_NOLOAD)) return module;
  }
  FoundLibrary found{};
  dl_iterate_phdr(FindLibavisynth, &found);
  return found.found ? dlopen(found.path, RTLD_NOW | RTLD_NOLOAD) : nullptr;
}

Module MainProgram() { return dlopen(nullptr, RTLD_NOW); }

#endif

CHostFunctions LookUp(Module module) {
  CHostFunctions found;
  if (module == nullptr) return found;
#define GLYPHREEL_C_HOST_LOOKUP(name, stack_bytes) \
  found.name = reinterpret_cast<name##_fn*>(Symbol(module, #name, stack_bytes));
  AVSC_HOST_FUNCTIONS(GLYPHREEL_C_HOST_LOOKUP)
#undef GLYPHREEL_C_HOST_LOOKUP
  return found;
}

CHostFunctions Find() {
  CHostFunctions host = LookUp(HostLibrary());
  if (host.avs_add_function == nullptr) host = LookUp(MainProgram());
  return host;
}

}  // namespace

const char* CHostFunctions::FirstMissing() const {
#define GLYPHREEL_C_HOST_MISSING(name, stack_bytes) \
  if (name == nullptr && std::strcmp(#name, "avs_get_error") != 0) return #name;
  AVSC_HOST_FUNCTIONS(GLYPHREEL_C_HOST_MISSING)
#undef GLYPHREEL_C_HOST_MISSING
  return nullptr;
}

const CHostFunctions& FindCHostFunctions() {
  static const CHostFunctions host = Find();
  return host;
}

}  // namespace glyphreel
