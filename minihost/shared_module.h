#pragma once
// A loaded shared object (Linux) or DLL (Windows), closed when the object goes.
#include <memory>
#include <string>

namespace minihost {

class SharedModule {
 public:
  // Opens `path` with local symbol scope, so neither the module nor we bind to the other's
  // same-named inline copies of the host's classes. Null with the system's reason in `error`.
  static std::unique_ptr<SharedModule> Open(const std::string& path, std::string* error);
  ~SharedModule();
  SharedModule(const SharedModule&) = delete;
  SharedModule& operator=(const SharedModule&) = delete;

  void* Find(const char* symbol) const;
  // The system's handle; opening the same file twice gives the same one.
  void* handle() const { return handle_; }

 private:
  explicit SharedModule(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace minihost
