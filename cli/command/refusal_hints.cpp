/*
 * Turns the text of a refusal into one more line that names a command or option to try. Both hint
 * functions classify the message with RefusalKindOf and return an empty string where they have no
 * advice, so a caller can append the result without a check. Movie and folder paths in a suggested
 * command go through ShellWord, so that the line can be pasted into a shell, and the suggested
 * output names come from Beside.
 */
#include "command/refusal_hints.h"

#include <filesystem>
#include <system_error>

#include "files/file_name.h"
#include "movie_tools/unwrap.h"
#include "platform/platform.h"
#include "refusal.h"

namespace glyphreel::cli {
namespace {

// With the error_code overload a failed query counts as "no such file" instead of throwing, so
// looking for a hint does not displace the refusal being explained.
bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(files::PathOfName(path), error);
}

// "fort.cmv" -> "fort-repaired.cmv", beside the movie, in the movie's own spelling of its path.
std::string Beside(const std::string& movie, const std::string& suffix) {
#if defined(_WIN32)
  const size_t slash = movie.find_last_of("/\\");
#else
  const size_t slash = movie.find_last_of('/');
#endif
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = movie.rfind('.');
  // A dot makes an extension only after the first character of the file name. In "a.b/fort" the
  // name starts at 4 and the dot is at 1, giving "a.b/fort-repaired"; ".cmv" has its dot at the
  // start and becomes ".cmv-repaired".
  if (dot == std::string::npos || dot <= name) return movie + suffix;
  return movie.substr(0, dot) + suffix + movie.substr(dot);
}

// What to name where the bundled palette is found nowhere.
std::string BundledPalette() {
  const std::string file = BundledPaletteFile();
  return file.empty() ? "examples/glyphreel-colors.txt of Glyphreel's source" : file;
}

}  // namespace

// Where the palette of the game's default colours that comes with Glyphreel is: installed in
// the share folder beside the command's, or in the source tree the command was built from.
std::string BundledPaletteFile() {
  const std::string executable = platform::ExecutablePath();
  if (!executable.empty()) {
    const std::filesystem::path installed = files::PathOfName(executable).parent_path() /
                                            GLYPHREEL_DATA_FROM_COMMAND / "glyphreel-colors.txt";
    // The file is tested by the path as joined; lexically_normal then folds any ".." steps out of
    // the name that is returned.
    if (IsFile(files::NameOfPath(installed)))
      return files::NameOfPath(installed.lexically_normal());
  }
#ifdef GLYPHREEL_SOURCE_PALETTE
  if (IsFile(GLYPHREEL_SOURCE_PALETTE)) return GLYPHREEL_SOURCE_PALETTE;
#endif
  return "";
}

std::string ShellWord(const std::string& text) {
  // Empty text is not plain: unquoted, the shell would drop the word altogether. Bytes outside
  // ASCII also lead to quotes.
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-+=.,/:@%") == std::string::npos;
  if (plain) return text;
  std::string word = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, follows escaped, and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string MovieHint(const std::string& message, const std::string& movie) {
  const RefusalKind kind = RefusalKindOf(message);
  // The plug-in knows a wrapped movie only by the default level's two bytes; at any other level
  // it takes the file for a broken CCMV, which unwrap helps with and repair does not.
  const bool about_the_movie =
      kind == RefusalKind::kMovieContent || kind == RefusalKind::kCcmvCutOff;
  const bool wrapped =
      kind == RefusalKind::kMovieZlibWrapped || (about_the_movie && FileLooksZlibWrapped(movie));
  if (wrapped) {
    return "\nglyphreel: the file is a movie wrapped in one zlib stream: 'glyphreel unwrap " +
           ShellWord(movie) + " " + ShellWord(Beside(movie, "-unwrapped")) +
           "' writes the plain movie inside";
  }
  // Comes after the wrapped case, since a content refusal of a wrapped file must lead to unwrap.
  if (RepairMends(kind)) {
    return "\nglyphreel: 'glyphreel repair " + ShellWord(movie) + " " +
           ShellWord(Beside(movie, "-repaired")) +
           "' writes a movie of every whole frame it still holds";
  }
  return std::string();
}

std::string GameFolderHint(const std::string& message, const LookContext& look) {
  const std::string folder = look.dfdir ? *look.dfdir : kDefaultGameFolder;
  const RefusalKind kind = RefusalKindOf(message);
  if (kind == RefusalKind::kNoGameFolder) {
    const std::string looked_for = folder + "/data/init/init.txt";
    if (!look.dfdir) {
      return "\nglyphreel: give the game folder with --dfdir DIR, or a tileset image with "
             "--tileset IMG and a palette with --colors FILE (without --dfdir the plug-in looks "
             "for '" +
             looked_for + "')";
    }
    std::string hint = "\nglyphreel: the game folder has no '" + looked_for + "'";
    const std::filesystem::path given = files::PathOfName(folder);
    // init/init.txt directly inside the folder means that the data folder itself was given, one
    // level too deep.
    if (IsFile(folder + "/init/init.txt")) {
      // A trailing slash leaves no file name, and the first parent_path only strips that slash:
      // "game/data/" needs two steps to reach "game", "game/data" one. A bare "data" ends up
      // empty, which is shown as ".".
      const std::string above = given.has_filename()
                                    ? files::NameOfPath(given.parent_path())
                                    : files::NameOfPath(given.parent_path().parent_path());
      hint += "; '" + folder + "' looks like the game's data folder: give the folder above it, " +
              "--dfdir " + ShellWord(above.empty() ? "." : above);
    } else {
      hint += ": give the folder the game is in, the one that holds data/";
    }
    return hint;
  }
  if (!look.colors && kind == RefusalKind::kNoColorFile) {
    if (!look.dfdir) {
      return "\nglyphreel: give a palette with --colors FILE, or the game folder with --dfdir DIR";
    }
    return "\nglyphreel: the game folder has no data/init/colors.txt; older releases of the game "
           "keep their colours elsewhere: give a palette with --colors FILE, such as " +
           BundledPalette() + " (the game's default colours)";
  }
  return std::string();
}

}  // namespace glyphreel::cli
