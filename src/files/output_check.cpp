/*
 * Tries an output for writing and makes the folders it lacks. MakeFor records each level it
 * creates, and the destructor removes those levels unless Keep was called first. Opening a file
 * does not create its folder, so MakeFor has to come before CheckWritable for a path in a missing
 * folder.
 */
#include "files/output_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/file_name.h"
#include "tool_failure.h"

namespace glyphreel {

std::string SystemReason() { return std::strerror(errno); }

void CheckWritable(const std::string& path) {
  std::error_code error;
  const bool existed = std::filesystem::exists(files::PathOfName(path), error);
  // Cleared so that a failure that sets no errno is not reported with an earlier call's reason.
  errno = 0;
  // "r+b" leaves an existing file's contents alone, where "wb" would empty it.
  std::FILE* file = files::OpenFile(path, existed ? "r+b" : "wb");
  if (!file) {
    throw ToolFailure("cannot write '" + path +
                      "': " + (errno != 0 ? SystemReason() : std::string("it cannot be opened")));
  }
  std::fclose(file);
  if (!existed) files::RemoveFile(path);
}

OutputFolders::~OutputFolders() {
  if (kept_) return;
  // Innermost first: after a, a/b and a/b/c were made, a can go only once a/b has gone.
  for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
    std::error_code error;
    std::filesystem::remove(*folder, error);  // refused for a folder that is not empty
  }
}

void OutputFolders::MakeFor(const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path parent = files::PathOfName(file).parent_path();
  // The frames of a PNG pattern mostly share one folder: it is looked at once.
  if (parent.empty() || files::NameOfPath(parent) == last_parent_) return;
  last_parent_ = files::NameOfPath(parent);
  std::vector<fs::path> missing;
  for (fs::path level = parent; !level.empty(); level = level.parent_path()) {
    std::error_code error;
    // Whatever stands there, a file too, is left for the write to refuse with its reason.
    if (fs::exists(fs::status(level, error))) break;
    missing.push_back(level);
    // A root is its own parent, so without this a missing root would loop forever.
    if (level == level.parent_path()) break;
  }
  const size_t before = made_.size();
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    std::error_code error;
    // A folder that already exists gives false without an error, so it is not recorded and never
    // removed.
    if (fs::create_directory(*level, error)) {
      made_.push_back(level->string());
    } else if (error) {
      throw ToolFailure("cannot make the folder '" + level->string() + "': " + error.message());
    }
  }
  if (made_.size() > before) holders_.push_back(files::NameOfPath(parent));
}

std::string OutputFolders::Note() const {
  if (holders_.empty()) return "";
  if (holders_.size() == 1) return "; made folder '" + holders_.front() + "'";
  return "; made " + std::to_string(holders_.size()) + " folders, '" + holders_.front() + "' to '" +
         holders_.back() + "'";
}

}  // namespace glyphreel
