/*
 * Turns file names held as bytes into paths and back, and opens and removes files by such names.
 * On Windows a name is read as UTF-8 or in the ANSI code page, and PathOfName makes that choice
 * for both OpenFile and RemoveFile. Elsewhere the bytes are the path, unchanged.
 */
#include "files/file_name.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace glyphreel::files {

#if defined(_WIN32)

namespace {

// MultiByteToWideChar's reading of `text` in `code_page`; "" when it is not valid there.
bool WideOf(UINT code_page, DWORD flags, const std::string& text, std::wstring& wide) {
  wide.clear();
  // Answered here because MultiByteToWideChar treats a length of 0 as an error.
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<size_t>(length));
  return MultiByteToWideChar(code_page, flags, text.data(), size, &wide[0], length) == length;
}

bool IsAscii(const std::string& text) {
  for (const char c : text) {
    // Without the cast, a signed char would make a byte such as 0xE9 negative and let it pass.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// An empty result stands for invalid UTF-8 as well as for empty text.
std::wstring WideOfUtf8(const std::string& text) {
  std::wstring wide;
  if (!WideOf(CP_UTF8, MB_ERR_INVALID_CHARS, text, wide)) wide.clear();
  return wide;
}

std::string Utf8OfWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &utf8[0], length, nullptr, nullptr);
  return utf8;
}

// The bytes C3 A9 are valid UTF-8 but may also be two ANSI characters; UTF-8 wins unless only the
// ANSI reading names an existing file. A lone E9 is not valid UTF-8 and goes straight to ANSI. The
// answer can thus change as files come and go.
std::filesystem::path PathOfName(const std::string& name) {
  std::wstring utf8_reading;
  std::wstring ansi_reading;
  const bool utf8 = WideOf(CP_UTF8, MB_ERR_INVALID_CHARS, name, utf8_reading);
  if (utf8 && IsAscii(name)) return std::filesystem::path(utf8_reading);
  if (!WideOf(CP_ACP, 0, name, ansi_reading)) ansi_reading.clear();
  if (!utf8) return std::filesystem::path(ansi_reading);
  std::error_code error;
  // With an error code `exists` reports failure as false instead of throwing, so a path that can't
  // be checked counts as absent.
  if (!ansi_reading.empty() && !std::filesystem::exists(utf8_reading, error) &&
      std::filesystem::exists(ansi_reading, error)) {
    return std::filesystem::path(ansi_reading);
  }
  return std::filesystem::path(utf8_reading);
}

std::string NameOfPath(const std::filesystem::path& path) { return Utf8OfWide(path.native()); }

std::FILE* OpenFile(const std::string& name, const char* mode) {
  // Widening char by char is enough for a mode, which is plain ASCII.
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(PathOfName(name).c_str(), wide_mode.c_str());
}

#else

std::filesystem::path PathOfName(const std::string& name) { return std::filesystem::path(name); }

std::string NameOfPath(const std::filesystem::path& path) { return path.native(); }

std::FILE* OpenFile(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

#endif

// A failure, like a missing file, goes unreported.
void RemoveFile(const std::string& name) noexcept {
  std::error_code error;
  std::filesystem::remove(PathOfName(name), error);
}

}  // namespace glyphreel::files
