#pragma once
// A text as a JSON string, for the faces that hand hits to programs.
#include <cstdio>
#include <string>

namespace glyphreel {

// `text` (UTF-8) in double quotes, with quotes, backslashes and control characters escaped.
inline std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace glyphreel
