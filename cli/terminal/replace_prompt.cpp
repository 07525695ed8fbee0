/*
 * Decides whether a command may write over its outputs, and reports a refusal by throwing
 * CommandError; a normal return is the permission. Both forms of ConfirmReplacing look the paths
 * up, reject folders and hand what exists to ConfirmExisting, which goes by the flag, or else by
 * AskToReplace at a terminal. No file is opened or removed here, so the calls belong before the
 * output is opened for writing.
 */
#include "terminal/replace_prompt.h"

#include <filesystem>
#include <system_error>

#include "errors/command_errors.h"
#include "files/file_name.h"
#include "platform/platform.h"

namespace glyphreel::cli {

namespace {

// `what` exists: a description such as "'out.mp4' exists", for the question and the refusal,
// which calls it `it` (or "them" for several files).
void ConfirmExisting(const std::string& what, bool replace, const char* it = "it") {
  if (replace) return;
  // Both are needed: the question goes to standard error and the answer comes from standard input,
  // where piped data would otherwise be read as the answer.
  if (!platform::IsTerminal(stdin) || !platform::IsTerminal(stderr)) {
    throw CommandError(what + ": give -y to replace " + it);
  }
  if (!AskToReplace(what, stdin, stderr)) throw CommandError(what + ": not replaced");
}

bool Exists(const std::string& path, std::filesystem::file_status& status) {
  std::error_code error;
  // The error_code form keeps a failed lookup from throwing filesystem_error. The status goes back
  // to the caller, whose folder test then needs no second lookup.
  status = std::filesystem::status(files::PathOfName(path), error);
  return std::filesystem::exists(status);
}

}  // namespace

bool AskToReplace(const std::string& what, std::FILE* in, std::FILE* out) {
  std::fprintf(out, "glyphreel: %s. Replace? [y/N] ", what.c_str());
  std::fflush(out);
  char answer[64] = {};
  if (!std::fgets(answer, sizeof answer, in)) {
    std::fputc('\n', out);  // end of input: the prompt's line is ended for the message after it
    return false;
  }
  // Only the first character counts: an empty line leaves '\n' there and means no, as does a space
  // before the y.
  return answer[0] == 'y' || answer[0] == 'Y';
}

void ConfirmReplacing(const std::string& path, bool replace) {
  std::filesystem::file_status status;
  if (!Exists(path, status)) return;
  if (std::filesystem::is_directory(status)) {
    throw CommandError("'" + path + "' is a folder: give the name of a file to write");
  }
  ConfirmExisting("'" + path + "' exists", replace);
}

void ConfirmReplacing(const std::vector<std::string>& paths, bool replace) {
  std::vector<std::string> existing;
  for (const std::string& path : paths) {
    std::filesystem::file_status status;
    if (!Exists(path, status)) continue;
    if (std::filesystem::is_directory(status)) {
      throw CommandError("'" + path + "' is a folder: give the name of a file to write");
    }
    // The question waits until the loop is over, so a folder late in the list is refused before
    // anyone is asked.
    existing.push_back(path);
  }
  if (existing.empty()) return;
  if (existing.size() == 1) return ConfirmExisting("'" + existing[0] + "' exists", replace);
  // With three existing files the text names the first "and 2 more".
  ConfirmExisting("'" + existing[0] + "' and " + std::to_string(existing.size() - 1) +
                      " more of the frame files exist",
                  replace, "them");
}

}  // namespace glyphreel::cli
