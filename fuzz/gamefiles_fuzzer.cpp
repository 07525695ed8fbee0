// Game text in: the tag lookup, the formatted reads, the palette reader and the font name of
// init.txt, each held against a plain reading of the same rules. The first byte gives the key's
// length (mod 16), the key follows, and the rest is the text, which is also handed to the palette
// reader as a file and read as an init.txt.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "gamefiles/font_name.h"
#include "gamefiles/palette.h"
#include "gamefiles/tag_lookup.h"
#include "refusal.h"
#include "tag_oracle.h"

namespace {

using namespace glyphreel::fuzz;

void CheckLookup(const std::string& key, const std::string& text) {
  const std::string expected = OracleTagValue(key, text);
  std::stringstream value = glyphreel::ReadTagValue(key, text);
  FUZZ_CHECK(value.str() == expected, "key '" + key + "' gave '" + value.str() + "'");

  int32_t number = -7;
  const bool read_number = glyphreel::ExtractInt(value, number);
  const auto expected_number = OracleInt(expected);
  FUZZ_CHECK(read_number == expected_number.has_value(), "integer read of '" + expected + "'");
  FUZZ_CHECK(number == expected_number.value_or(-7), "integer " + std::to_string(number));

  std::stringstream words = glyphreel::ReadTagValue(key, text);
  std::string word = "unchanged";
  const bool read_word = glyphreel::ExtractWord(words, word);
  const auto expected_word = OracleWord(expected);
  FUZZ_CHECK(read_word == expected_word.has_value(), "word read of '" + expected + "'");
  FUZZ_CHECK(word == expected_word.value_or("unchanged"), "word '" + word + "'");
}

// The text as a file of its own that no other run of the target sees.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& text) : fd_(memfd_create("colors.txt", 0)) {
    FUZZ_CHECK(fd_ >= 0, "memfd_create");
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(fd_, text.data() + done, text.size() - done);
      FUZZ_CHECK(n > 0, "write");
      done += static_cast<size_t>(n);
    }
  }
  ~MemoryFile() { close(fd_); }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

void CheckPalette(const std::string& text) {
  const MemoryFile file(text);
  const auto expected = OraclePalette(text);
  try {
    const std::vector<uint32_t> palette = glyphreel::LoadPalette(file.path());
    FUZZ_CHECK(expected.has_value(), "a palette from a text the reader must refuse");
    FUZZ_CHECK(palette == *expected, "palette differs");
  } catch (const glyphreel::Refusal& refusal) {
    FUZZ_CHECK(!expected.has_value(), std::string("refused: ") + refusal.what());
    FUZZ_CHECK(refusal.what() == "Glyphreel: Invalid color data in '" + file.path() + "'",
               refusal.what());
  }
}

// With no font files beside it, the font init.txt names is FULLFONT's first word, or "".
void CheckFontName(const std::string& text) {
  const std::string font = glyphreel::FontFileName(text, "/nonexistent-glyphreel-art/");
  const std::string expected = OracleWord(OracleTagValue("FULLFONT", text)).value_or("");
  FUZZ_CHECK(font == expected, "font '" + font + "'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t key_length = std::min<size_t>(data[0] % 16, size - 1);
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::string key(bytes + 1, key_length);
  const std::string text(bytes + 1 + key_length, size - 1 - key_length);
  CheckLookup(key, text);
  CheckPalette(text);
  CheckFontName(text);
  return 0;
}
