#pragma once
// An output that cannot be written is found before anything is drawn, with the system's reason.
#include <string>
#include <vector>

namespace glyphreel {

// Throws ToolFailure ("cannot write 'PATH': <the system's reason>") unless a file can be
// created at `path` (or, where one exists, opened for writing). Leaves the file system as it
// was: a file made to try is removed again.
void CheckWritable(const std::string& path);

// The folders an output lacks, made before anything is written: only the missing levels, so
// that a failed render can take away exactly what it made. Unless kept, they go again when this
// goes (each only while empty, so nothing of anyone else's is touched).
class OutputFolders {
 public:
  OutputFolders() = default;
  OutputFolders(const OutputFolders&) = delete;
  OutputFolders& operator=(const OutputFolders&) = delete;
  ~OutputFolders();

  // Makes the missing folders above `file`, outermost first. Throws ToolFailure ("cannot make
  // the folder 'PATH': <the system's reason>").
  void MakeFor(const std::string& file);
  void Keep() { kept_ = true; }
  // What the summary adds: "; made folder 'frames'", "; made 3 folders, 'a' to 'c'", or "".
  std::string Note() const;

 private:
  std::vector<std::string> made_;     // every level, in the order made
  std::vector<std::string> holders_;  // the folders the files go into, for the note
  std::string last_parent_;
  bool kept_ = false;
};

// The system's words for the last failure of a C library call (errno).
std::string SystemReason();

}  // namespace glyphreel
