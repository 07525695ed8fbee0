/*
 * Wraps the system's loader, LoadLibraryW on Windows and dlopen elsewhere, in an object that owns
 * one load of the module, so pointers got from Find must not be used after it is destroyed.
 */
#include "minihost/shared_module.h"

#include "files/file_name.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace minihost {

#if defined(_WIN32)

std::unique_ptr<SharedModule> SharedModule::Open(const std::string& path, std::string* error) {
  HMODULE module = LoadLibraryW(glyphreel::files::PathOfName(path).c_str());
  if (module == nullptr) {
    DWORD code = GetLastError();
    char* text = nullptr;
    // The system allocates the text and stores its address in `text`, hence the cast; inserts are
    // ignored because no arguments are passed for them.
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    *error = n != 0 ? std::string(text, n) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!error->empty() && (error->back() == '\n' || error->back() == '\r')) error->pop_back();
    return nullptr;
  }
  return std::unique_ptr<SharedModule>(new SharedModule(module));
}

SharedModule::~SharedModule() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* SharedModule::Find(const char* symbol) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), symbol));
}

#else

std::unique_ptr<SharedModule> SharedModule::Open(const std::string& path, std::string* error) {
  // Lazy binding lets a module with an unresolved function open here and fail only when that
  // function is first called.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    // Reading dlerror also clears it, so it is called once and the result kept.
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : "unknown error";
    return nullptr;
  }
  return std::unique_ptr<SharedModule>(new SharedModule(handle));
}

SharedModule::~SharedModule() { dlclose(handle_); }

void* SharedModule::Find(const char* symbol) const { return dlsym(handle_, symbol); }

#endif

}  // namespace minihost
