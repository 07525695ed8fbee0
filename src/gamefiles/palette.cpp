#include "gamefiles/palette.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "files/file_name.h"
#include "gamefiles/tag_lookup.h"
#include "refusal.h"

namespace glyphreel {

namespace {

constexpr size_t kPaletteEntries = 16;
constexpr size_t kComponentTags = 3 * kPaletteEntries;

// The path as the user gave it; a NUL, which no file name can hold, is shown as \0.
Refusal PaletteRefusal(const char* beginning, const std::string& path) {
  std::string shown;
  for (char c : path) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
  return Refusal(std::string(beginning) + " '" + shown + "'");
}

bool HasTagCounts(const std::string& text) {
  for (char mark : {'[', ':', ']'}) {
    if (static_cast<size_t>(std::count(text.begin(), text.end(), mark)) != kComponentTags) {
      return false;
    }
  }
  return true;
}

// The key of the tag opened at `open`: up to the first ':' after it, wherever that stands, or
// to the end of the text.
std::string KeyAt(const std::string& text, size_t open) {
  const size_t first = open + 1;
  const size_t colon = text.find(':', first);
  return text.substr(first, colon == std::string::npos ? std::string::npos : colon - first);
}

// Components are packed as they come, so 256 spills into the next byte and -1 fills the entry;
// the shifts are done unsigned so that both are defined.
uint32_t Pack(int32_t red, int32_t green, int32_t blue) {
  return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
         static_cast<uint32_t>(blue);
}

}  // namespace

std::vector<uint32_t> LoadPalette(std::string path) {
  // A NUL would end the name the system opens: some other file would be read.
  if (path.find('\0') != std::string::npos) throw PaletteRefusal(kNoColorFile, path);
  std::ifstream file(files::PathOfName(path));  // text mode: the platform's line ends become '\n'
  if (file.fail()) throw PaletteRefusal(kNoColorFile, path);
  const std::string text = ReadWholeFile(file);
  if (!HasTagCounts(text)) throw PaletteRefusal("Glyphreel: Invalid color data in", path);

  // A tag's place decides which component it gives; its name only finds its value, and a value
  // that doesn't read as a number repeats the one before it.
  std::vector<int32_t> components;
  components.reserve(kComponentTags);
  int32_t current = 0;
  for (size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
    std::stringstream value = ReadTagValue(KeyAt(text, open), text);
    ExtractInt(value, current);
    components.push_back(current);
  }

  std::vector<uint32_t> palette;
  palette.reserve(kPaletteEntries);
  for (size_t k = 0; k < kPaletteEntries; ++k) {
    palette.push_back(Pack(components[3 * k], components[3 * k + 1], components[3 * k + 2]));
  }
  return palette;
}

}  // namespace glyphreel
