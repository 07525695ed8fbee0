#pragma once
// The game's screen is code page 437: each glyph code is one character of IBM's graphic table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glyphreel {

// The character glyph code `code` shows. 0x00 (an empty cell) reads as a space, 0x01 to 0x1F
// as the symbols the game draws there (not control characters), 0x7F as U+2302 and 0xFF as a
// no-break space, so that every code gives exactly one printable character.
char32_t Cp437ToUnicode(uint8_t code);

// Appends `code`'s character to `out` as UTF-8.
void AppendCp437AsUtf8(uint8_t code, std::string& out);

// The glyph codes that show the characters of the UTF-8 `text`, or nullopt when `text` is not
// UTF-8 or holds a character no glyph shows. A space gives 0x20.
std::optional<std::vector<uint8_t>> Utf8ToCp437(const std::string& text);

}  // namespace glyphreel
