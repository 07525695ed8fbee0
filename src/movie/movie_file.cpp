/*
 * Checks a movie's name and size, and reads either the whole file or just enough of it for the
 * header. Both readers open through OpenMovieFile, so they refuse a missing file or a folder in
 * the same words; neither applies the extension test, which stands apart.
 */
#include "movie/movie_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "files/file_name.h"
#include "refusal.h"

namespace glyphreel {

namespace {

// The size is a signed 32-bit count in everything downstream of this read.
constexpr std::streamoff kLargestMovieFile = INT32_MAX;

[[noreturn]] void RefuseOpen(const std::string& path) {
  throw Refusal("Glyphreel: Couldn't open '" + path + "'");
}

std::ifstream OpenMovieFile(const std::string& path) {
  std::ifstream file(files::PathOfName(path), std::ios::in | std::ios::binary);
  if (!file.is_open()) RefuseOpen(path);
  // A folder opens like a file here and then reports a size of nothing it holds.
  std::error_code ignored;
  // With an error code passed, a failed lookup answers false instead of throwing, and the opened
  // file is kept.
  if (std::filesystem::is_directory(files::PathOfName(path), ignored)) RefuseOpen(path);
  return file;
}

}  // namespace

bool HasMovieExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  // Folders are not split off: "a.b/cmv" gives "b/cmv" and fails, while a bare "cmv" passes.
  std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == "cmv" || extension == "ccmv";
}

void RequireMovieExtension(const std::string& path) {
  if (!HasMovieExtension(path)) throw Refusal("Glyphreel: Only CMV and CCMV files supported!");
}

void RefuseLargeMovie(const std::string& path, uint64_t size) {
  if (size > static_cast<uint64_t>(kLargestMovieFile)) {
    throw Refusal("Glyphreel: '" + path + "' is " + std::to_string(size) +
                  " bytes; movie files of 2 GiB or more are not supported");
  }
}

std::vector<uint8_t> ReadMovieFile(const std::string& path) {
  std::ifstream file = OpenMovieFile(path);
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  // tellg gives -1 on failure; tested before the cast below, which would turn it into a huge size.
  if (size < 0) RefuseOpen(path);  // a pipe or device with no size of its own
  RefuseLargeMovie(path, static_cast<uint64_t>(size));
  file.seekg(0, std::ios::beg);

  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    throw Refusal("Glyphreel: not enough memory to read the " + std::to_string(size) +
                  " bytes of '" + path + "'");
  }
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  file.close();
  return bytes;
}

MovieHeader ReadMovieFileHeader(const std::string& path) {
  std::ifstream file = OpenMovieFile(path);
  uint8_t bytes[kLongestMovieHeader] = {};
  file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  // A file shorter than the buffer fails the read, but gcount still tells the bytes that came, so
  // the header is judged by the true length and not by the zero padding.
  return ReadMovieHeader(bytes, static_cast<size_t>(file.gcount()));
}

}  // namespace glyphreel
