#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer, whose shadow memory rules out
// a capped address space and whose slowness asks for lighter loads.

namespace glyphreel::reliability {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace glyphreel::reliability
