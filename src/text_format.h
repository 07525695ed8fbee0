/*
 * Formats twice: a first pass only measures the text and a second writes it into a string of just
 * that length, so no message is cut to fit a fixed buffer.
 */
#pragma once
// printf-style formatting into a std::string, for messages built where no host is at hand.
#include <cstdarg>
#include <cstdio>
#include <string>

#if defined(__MINGW32__) && defined(__USE_MINGW_ANSI_STDIO) && __USE_MINGW_ANSI_STDIO
#define GLYPHREEL_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define GLYPHREEL_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define GLYPHREEL_PRINTF_FORMAT(fmt, args)
#endif

namespace glyphreel {

GLYPHREEL_PRINTF_FORMAT(1, 2) inline std::string Format(const char* format, ...) {
  va_list values;
  va_start(values, format);
  va_list again;
  // The measuring pass uses up values, so the writing pass needs a copy made beforehand.
  va_copy(again, values);
  const int length = std::vsnprintf(nullptr, 0, format, values);
  va_end(values);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The extra byte is for the terminating null, which lands on the string's own.
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace glyphreel
