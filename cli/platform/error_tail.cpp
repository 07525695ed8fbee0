#include "platform/error_tail.h"

#include <vector>

#include "platform/platform.h"

namespace glyphreel::cli {

void ErrorTail::Append(const char* data, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_.append(data, size);
  if (text_.size() > 2 * keep_bytes_) {
    text_.erase(0, text_.size() - keep_bytes_);
    cut_ = true;
  }
}

std::string ErrorTail::Text() const {
  std::string text;
  bool cut;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    text = text_;
    cut = cut_;
  }
  // ffmpeg ends its progress lines with a carriage return: lines of their own.
  std::vector<std::string> lines;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find_first_of("\r\n", position);
    if (end == std::string::npos) end = text.size();
    if (end > position) lines.push_back(text.substr(position, end - position));
    position = end + 1;
  }
  // The first line kept after a cut is only the end of a line.
  size_t first = cut && !lines.empty() ? 1 : 0;
  if (lines.size() - first > keep_lines_) first = lines.size() - keep_lines_;
  std::string out;
  for (size_t i = first; i < lines.size(); ++i) {
    if (!out.empty()) out += '\n';
    out += lines[i];
  }
  return out;
}

namespace platform {

std::string ExitStatus::Describe() const {
  return by_signal ? "ended by signal " + std::to_string(code)
                   : "exit status " + std::to_string(code);
}

int ExitStatusForSignal(int signal) { return 128 + signal; }

}  // namespace platform
}  // namespace glyphreel::cli
