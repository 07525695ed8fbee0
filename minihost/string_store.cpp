#include "minihost/string_store.h"

#include <cstdio>
#include <cstring>

namespace minihost {

char* StringStore::Keep(std::unique_ptr<char[]> text) {
  std::lock_guard<std::mutex> lock(mutex_);
  texts_.push_back(std::move(text));
  return texts_.back().get();
}

char* StringStore::Save(const char* s, int length) {
  if (s == nullptr) return nullptr;
  // strnlen rather than a plain copy of `length` bytes: a caller that overstates the length of a
  // short text must not make us read past its end.
  size_t n = length < 0 ? std::strlen(s) : strnlen(s, static_cast<size_t>(length));
  std::unique_ptr<char[]> copy(new char[n + 1]);
  std::memcpy(copy.get(), s, n);
  copy[n] = '\0';
  return Keep(std::move(copy));
}

char* StringStore::Format(const char* fmt, va_list args) {
  if (fmt == nullptr) return nullptr;
  va_list measure;
  va_copy(measure, args);
  int n = std::vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  if (n < 0) return Save(fmt);
  std::unique_ptr<char[]> text(new char[static_cast<size_t>(n) + 1]);
  va_list write;
  va_copy(write, args);
  std::vsnprintf(text.get(), static_cast<size_t>(n) + 1, fmt, write);
  va_end(write);
  return Keep(std::move(text));
}

}  // namespace minihost
