#pragma once
// Replaces the global operator new and delete of the test executable that includes this header
// (in ONE of its files), so that allocations can be made to fail on purpose: one chosen
// allocation, or every allocation above a size. Only armed while an AllocationLimit lives, so
// the test framework's own allocations are left be.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace glyphreel::failing_allocator {

struct State {
  bool armed = false;
  size_t largest_allowed = SIZE_MAX;
  long allocations = 0;
  long fail_at = -1;  // the count of the one allocation that fails; -1 for none
};

inline State& state() {
  static State s;
  return s;
}

class AllocationLimit {
 public:
  explicit AllocationLimit(long fail_at, size_t largest_allowed = SIZE_MAX) {
    state() = State{true, largest_allowed, 0, fail_at};
  }
  ~AllocationLimit() { Disarm(); }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
  static void Disarm() { state().armed = false; }
};

}  // namespace glyphreel::failing_allocator

void* operator new(size_t size) {
  glyphreel::failing_allocator::State& s = glyphreel::failing_allocator::state();
  if (s.armed && (size > s.largest_allowed || ++s.allocations == s.fail_at)) {
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

// Arrays too: the standard library's array new would call the one above anyway, but a
// sanitizer's runtime brings its own, which would not.
void* operator new[](size_t size) { return operator new(size); }

// The replacement new above takes its memory from malloc, so free is its match; GCC cannot see
// that the two replacements belong together once it inlines them into the test framework.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
