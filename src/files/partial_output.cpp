/*
 * Bytes go through one C stream, owned from construction until Commit closes it. Commit comes
 * last, since Write needs that stream open.
 */
#include "files/partial_output.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "files/file_name.h"
#include "files/output_check.h"
#include "tool_failure.h"

namespace glyphreel {

PartialOutput::PartialOutput(std::string path)
    : path_(std::move(path)), partial_(path_ + ".partial") {
  file_ = files::OpenFile(partial_, "wb");
  if (!file_) throw ToolFailure("cannot write '" + partial_ + "': " + SystemReason());
}

PartialOutput::~PartialOutput() {
  if (file_) std::fclose(file_);
  if (!committed_) files::RemoveFile(partial_);
}

void PartialOutput::Write(const uint8_t* data, size_t size) {
  if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
    throw ToolFailure("cannot write '" + partial_ + "': " + SystemReason());
  }
  written_ += size;
}

void PartialOutput::Commit() {
  std::FILE* file = file_;
  // Cleared first because fclose ends the stream even when it fails; the destructor must not close
  // it again.
  file_ = nullptr;
  // Buffered bytes may reach the disk only here, so a full disk can first show at the close.
  if (std::fclose(file) != 0) {
    throw ToolFailure("cannot write '" + partial_ + "': " + SystemReason());
  }
  std::error_code error;
  std::filesystem::rename(files::PathOfName(partial_), files::PathOfName(path_), error);
  if (error) {
    throw ToolFailure("cannot rename '" + partial_ + "' to '" + path_ + "': " + error.message());
  }
  // Set only after the rename, so a throw above leaves the partial file for the destructor to
  // remove.
  committed_ = true;
}

}  // namespace glyphreel
