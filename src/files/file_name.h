#pragma once
// File names travel through Glyphreel as text in std::string: UTF-8, as the command and our own
// host pass them. On Windows the system's own names are UTF-16, and a classic host passes names in
// its ANSI code page instead, so a name becomes a path here and nowhere else:
//   - a name that is valid UTF-8 is read as UTF-8 and opened through the wide API, whatever
//     script it is in;
//   - a name that is not, and a non-ASCII one whose UTF-8 reading names no file while its ANSI
//     reading does, is read in the ANSI code page, as the ANSI API always read it.
// Elsewhere a name is the path's bytes, as given.
#include <cstdio>
#include <filesystem>
#include <string>

namespace glyphreel::files {

std::filesystem::path PathOfName(const std::string& name);
// A path as a name: UTF-8 on Windows (so PathOfName gives the path back), its bytes elsewhere.
std::string NameOfPath(const std::filesystem::path& path);

// std::fopen of the file `name` names.
std::FILE* OpenFile(const std::string& name, const char* mode);
// Removes the file if there is one; quietly does nothing otherwise.
void RemoveFile(const std::string& name) noexcept;

#if defined(_WIN32)
// UTF-8 and UTF-16 text, for the system's wide API. Text that is not valid UTF-8 gives "" from
// WideOfUtf8; unpaired surrogates become U+FFFD in Utf8OfWide.
std::wstring WideOfUtf8(const std::string& text);
std::string Utf8OfWide(const std::wstring& text);
#endif

}  // namespace glyphreel::files
