#include "gamefiles/font_name.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "files/file_name.h"
#include "gamefiles/tag_lookup.h"

namespace glyphreel {
namespace {

constexpr char kBlanks[] = " \t\n\v\f\r";

// The value up to the end of its first line, without blanks around it.
std::string WholeValue(const std::string& value) {
  std::string line = value.substr(0, value.find_first_of("\r\n"));
  const size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  const size_t last = line.find_last_not_of(kBlanks);
  return line.substr(first, last - first + 1);
}

bool IsFile(const std::string& path) {
  // A NUL would end the name early and so test another file.
  if (path.find('\0') != std::string::npos) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(files::PathOfName(path), error);
}

}  // namespace

std::vector<std::string> FontFileCandidates(const std::string& init_text) {
  std::stringstream value = ReadTagValue("FULLFONT", init_text);
  std::string first_word;
  ExtractWord(value, first_word);
  const std::string whole = WholeValue(value.str());
  // Only a name with blanks inside differs from its first word.
  if (whole != first_word && !whole.empty()) return {whole, first_word};
  return {first_word};
}

std::string FontFileName(const std::string& init_text, const std::string& art_folder) {
  const std::vector<std::string> candidates = FontFileCandidates(init_text);
  for (size_t i = 0; i + 1 < candidates.size(); ++i) {
    if (IsFile(art_folder + candidates[i])) return candidates[i];
  }
  return candidates.back();
}

}  // namespace glyphreel
