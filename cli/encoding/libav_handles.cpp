#include "encoding/libav_handles.h"

#include <cstdarg>
#include <cstring>

#include "platform/error_tail.h"

namespace glyphreel::cli {
namespace {

// The libraries' own error lines, kept for the message of a failure rather than printed
// across the progress line.
ErrorTail& LibraryLog() {
  static ErrorTail tail(4096, 5);
  return tail;
}

void KeepLogLine(void* context, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char line[1024];
  int prefix = 1;
  av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
  LibraryLog().Append(line, std::strlen(line));
}

}  // namespace

void KeepLibraryLogLines() { av_log_set_callback(KeepLogLine); }

std::string LibraryReason(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  const std::string log = LibraryLog().Text();
  return log.empty() ? std::string(text) : std::string(text) + ":\n" + log;
}

}  // namespace glyphreel::cli
