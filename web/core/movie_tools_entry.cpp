// The command's `unwrap` and `repair` for the page, run on bytes the page holds: the movie goes
// into the module's in-memory file system under its own name, so the messages read as the
// command's do, and the result comes back as bytes. Nothing here throws into JavaScript.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "movie_tools/movie_repair.h"
#include "movie_tools/unwrap.h"

namespace {

struct ToolResult {
  std::vector<uint8_t> bytes;
  std::string report;  // repair: the frames kept, then one dropped part a line
  std::string error;
};

ToolResult g_result;

const char* kFolder = "/glyphreel-tools";

std::string PathFor(const char* name) { return std::string(kFolder) + "/" + name; }

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::error_code error;
  bytes.resize(static_cast<size_t>(std::filesystem::file_size(path, error)));
  const bool read =
      !error && (bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size());
  std::fclose(file);
  return read;
}

// Runs one tool from `name` (a plain file name) to `name`.out; either leaves the output's bytes
// in g_result and gives 0, or the message and gives -1. Both files are gone afterwards.
template <typename Tool>
int RunTool(const uint8_t* data, size_t size, const char* name, Tool tool) {
  g_result = ToolResult();
  std::error_code error;
  std::filesystem::create_directories(kFolder, error);
  const std::string input = PathFor(name);
  const std::string output = input + ".out";
  int status = -1;
  // The tools are given plain names; the folder the page opens movies from is left as it was.
  const std::filesystem::path was = std::filesystem::current_path(error);
  try {
    std::filesystem::current_path(kFolder);
    if (!WriteFile(name, data, size)) {
      g_result.error = "not enough memory to hold the movie";
    } else {
      tool(std::string(name), std::string(name) + ".out");
      if (ReadFile(output, g_result.bytes)) {
        status = 0;
      } else {
        g_result.error = "cannot read back the result";
      }
    }
  } catch (const std::bad_alloc&) {
    g_result.error = "not enough memory";
  } catch (const std::exception& fault) {
    g_result.error = fault.what();
  }
  std::filesystem::remove(input, error);
  std::filesystem::remove(output, error);
  if (!was.empty()) std::filesystem::current_path(was, error);
  if (status != 0) g_result.bytes.clear();
  return status;
}

bool NeverStop() { return false; }

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int gr_tool_unwrap(const uint8_t* data, size_t size, const char* name) {
  return RunTool(data, size, name, [](const std::string& input, const std::string& output) {
    glyphreel::UnwrapMovie(input, output, NeverStop);
  });
}

EMSCRIPTEN_KEEPALIVE int gr_tool_repair(const uint8_t* data, size_t size, const char* name) {
  return RunTool(data, size, name, [](const std::string& input, const std::string& output) {
    const glyphreel::RepairReport report = glyphreel::RepairMovie(input, output, NeverStop);
    g_result.report = std::to_string(report.frames_kept);
    for (const std::string& part : report.dropped) g_result.report += "\n" + part;
  });
}

EMSCRIPTEN_KEEPALIVE const uint8_t* gr_tool_output() { return g_result.bytes.data(); }
EMSCRIPTEN_KEEPALIVE size_t gr_tool_output_size() { return g_result.bytes.size(); }
EMSCRIPTEN_KEEPALIVE const char* gr_tool_report() { return g_result.report.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* gr_tool_error() { return g_result.error.c_str(); }
EMSCRIPTEN_KEEPALIVE void gr_tool_release() { g_result = ToolResult(); }

}  // extern "C"
