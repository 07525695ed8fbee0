#pragma once
// An existing output is replaced only when the user asked for it: with -y, or by answering yes
// at a terminal. Anything else keeps the file and ends the command before work begins.
#include <cstdio>
#include <string>
#include <vector>

namespace glyphreel::cli {

// Returns when `path` names nothing yet, or names a file that may be replaced (`replace`, or
// the user at the terminal answered yes). Throws CommandError for a folder, for an answer of
// no, and for an existing file when nobody can be asked (standard input or error not a terminal).
void ConfirmReplacing(const std::string& path, bool replace);

// The same for the files of a PNG sequence, asked once for all of them.
void ConfirmReplacing(const std::vector<std::string>& paths, bool replace);

// The question and its answer, apart from the terminal, for the tests: asks on `out`, reads one
// line from `in`; true only for an answer that begins with y or Y.
bool AskToReplace(const std::string& what, std::FILE* in, std::FILE* out);

}  // namespace glyphreel::cli
