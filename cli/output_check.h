#pragma once
// An output that cannot be written is found before anything is drawn, with the system's reason.
#include <string>

namespace glyphreel::cli {

// Throws CommandError ("cannot write 'PATH': <the system's reason>") unless a file can be
// created at `path` (or, where one exists, opened for writing). Leaves the file system as it
// was: a file made to try is removed again.
void CheckWritable(const std::string& path);

// The system's words for the last failure of a C library call (errno).
std::string SystemReason();

}  // namespace glyphreel::cli
