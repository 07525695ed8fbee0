#pragma once
// The error that the host-free parts of the system (movie decoding, game text files, the cell
// renderer) raise. Its text is the full user message, starting with "Glyphreel: "; the code that
// speaks to the host turns it into the host's error with one ThrowError("%s", what()).
#include <cstring>
#include <stdexcept>
#include <string>

namespace glyphreel {

class Refusal : public std::runtime_error {
 public:
  explicit Refusal(const std::string& message) : std::runtime_error(message) {}
};

// A host's message, passed on exactly as the host worded it: to the script where a host reports
// errors by value, or to the command's user, who hears a plug-in through our host.
class HostError : public std::runtime_error {
 public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

// Every message of the plug-in's begins with its name ("Glyphreel: ", "Glyphreel internal
// error:"), which is how a reader of its text alone tells it from its own.
inline bool IsPluginMessage(const std::string& message) {
  return message.rfind("Glyphreel", 0) == 0;
}

// What a refusal is about, for a reader that has only its text (the command hears the plug-in
// through a host): every message of a kind begins with the words below, from which the code
// that raises it builds it, so a reworded message keeps its kind.
enum class RefusalKind {
  kOther,
  kCmvCutOff,             // a CMV shorter than its chunks say
  kCcmvCutOff,            // a CCMV shorter than its header says
  kFramesUndecompressed,  // a CMV chunk whose zlib stream is broken
  kMovieZlibWrapped,      // a movie inside one zlib stream
  kNoGameFolder,          // no data/init/init.txt in the game folder
  kNoColorFile,           // no palette file
  kMovieContent,          // any other refusal of what the movie file holds
};

inline constexpr char kCmvCutOff[] = "Glyphreel: the CMV movie is cut off";
inline constexpr char kCcmvCutOff[] = "Glyphreel: the CCMV movie is cut off";
inline constexpr char kFramesUndecompressed[] = "Glyphreel: Couldn't decompress frames!";
inline constexpr char kMovieZlibWrapped[] =
    "Glyphreel: CCMVs from the Reelcutter are currently unsupported!";
inline constexpr char kNoGameFolder[] = "Glyphreel: Invalid 'DFdir'!";
inline constexpr char kNoColorFile[] = "Glyphreel: Couldn't open color file";
inline constexpr char kMovieWords[] = "Glyphreel: the movie";
inline constexpr char kCcmvWords[] = "Glyphreel: the CCMV movie";

inline RefusalKind RefusalKindOf(const std::string& message) {
  const auto begins = [&message](const char* words) {
    return message.compare(0, std::strlen(words), words) == 0;
  };
  if (begins(kCmvCutOff)) return RefusalKind::kCmvCutOff;
  if (begins(kCcmvCutOff)) return RefusalKind::kCcmvCutOff;
  if (begins(kFramesUndecompressed)) return RefusalKind::kFramesUndecompressed;
  if (begins(kMovieZlibWrapped)) return RefusalKind::kMovieZlibWrapped;
  if (message == kNoGameFolder) return RefusalKind::kNoGameFolder;
  if (begins(kNoColorFile)) return RefusalKind::kNoColorFile;
  if (begins(kMovieWords) || begins(kCcmvWords)) return RefusalKind::kMovieContent;
  return RefusalKind::kOther;
}

// The refusals of a movie that lost its end or a chunk's data, where the whole frames before the
// damage can still be kept (as `glyphreel repair` keeps them).
inline bool RepairMends(RefusalKind kind) {
  return kind == RefusalKind::kCmvCutOff || kind == RefusalKind::kCcmvCutOff ||
         kind == RefusalKind::kFramesUndecompressed;
}

}  // namespace glyphreel
