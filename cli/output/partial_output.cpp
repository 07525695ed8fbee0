/*
 * Writes go to a ".partial" file beside the target, which Commit closes and renames to the final
 * name, while the destructor removes it if that never succeeded.
 */
#include "output/partial_output.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "command/usage_error.h"
#include "files/file_name.h"
#include "output/output_check.h"

namespace glyphreel::cli {

PartialOutput::PartialOutput(std::string path)
    : path_(std::move(path)), partial_(path_ + ".partial") {
  file_ = files::OpenFile(partial_, "wb");
  if (!file_) throw CommandError("cannot write '" + partial_ + "': " + SystemReason());
}

PartialOutput::~PartialOutput() {
  if (file_) std::fclose(file_);
  if (!committed_) files::RemoveFile(partial_);
}

void PartialOutput::Write(const uint8_t* data, size_t size) {
  // A short count is a failure; an empty write is skipped, so data may then be null.
  if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
    throw CommandError("cannot write '" + partial_ + "': " + SystemReason());
  }
  written_ += size;
}

void PartialOutput::Commit() {
  // Cleared before closing, so that a throw below cannot make the destructor close the file twice.
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    throw CommandError("cannot write '" + partial_ + "': " + SystemReason());
  }
  std::error_code error;
  std::filesystem::rename(files::PathOfName(partial_), files::PathOfName(path_), error);
  if (error) {
    throw CommandError("cannot rename '" + partial_ + "' to '" + path_ + "': " + error.message());
  }
  committed_ = true;
}

}  // namespace glyphreel::cli
