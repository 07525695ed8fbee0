#include "text/code_page_437.h"

namespace glyphreel {
namespace {

// Glyph code n shows kCharacters[n].
constexpr char16_t kCharacters[] =
    u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    u" !\"#$%&'()*+,-./0123456789:;<=>?"
    u"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    u"`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(sizeof(kCharacters) / sizeof(kCharacters[0]) == 257, "one character per code");

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Every character of the table lies below U+10000.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next character of `text` from `at`, which it moves past it; nullopt for bytes that are
// not UTF-8 (overlong forms and surrogates included).
std::optional<char32_t> NextUtf8(const std::string& text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = lead < 0x80         ? 1
                  : (lead >> 5) == 6  ? 2
                  : (lead >> 4) == 14 ? 3
                  : (lead >> 3) == 30 ? 4
                                      : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at += length;
  return c;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) { return kCharacters[code]; }

void AppendCp437AsUtf8(uint8_t code, std::string& out) { AppendUtf8(kCharacters[code], out); }

std::optional<std::vector<uint8_t>> Utf8ToCp437(const std::string& text) {
  std::vector<uint8_t> codes;
  for (size_t at = 0; at < text.size();) {
    const std::optional<char32_t> c = NextUtf8(text, at);
    if (!c) return std::nullopt;
    // From 0x20 up, so that a space is 0x20 rather than the empty cell.
    int found = -1;
    for (int code = 0x20; code < 0x120 && found < 0; ++code) {
      if (kCharacters[code & 0xFF] == *c) found = code & 0xFF;
    }
    if (found < 0) return std::nullopt;
    codes.push_back(static_cast<uint8_t>(found));
  }
  return codes;
}

}  // namespace glyphreel
