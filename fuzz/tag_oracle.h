#pragma once
// A second, deliberately plain reading of the game's tag text, written from the rules of the
// lookup alone, that the fuzz targets hold the real one against.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace glyphreel::fuzz {

inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The characters after the first "key:" up to the first ']' at or after the start of the match,
// or to the end when that ']' is missing or lies inside the match; nothing when the key is absent.
inline std::string OracleTagValue(std::string key, const std::string& text) {
  if (key.empty() || key.back() != ':') key += ':';
  const size_t match = text.find(key);
  if (match == std::string::npos) return "";
  const size_t value = match + key.size();
  const size_t close = text.find(']', match);
  if (close != std::string::npos && close >= value) return text.substr(value, close - value);
  return text.substr(value);
}

inline std::optional<int32_t> OracleInt(const std::string& value) {
  size_t i = 0;
  while (i < value.size() && IsSpace(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  const size_t digits = i;
  int64_t magnitude = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    if (magnitude > int64_t{1} << 31) return std::nullopt;
  }
  if (i == digits) return std::nullopt;
  const int64_t number = negative ? -magnitude : magnitude;
  if (number > INT32_MAX || number < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(number);
}

inline std::optional<std::string> OracleWord(const std::string& value) {
  size_t begin = 0;
  while (begin < value.size() && IsSpace(value[begin])) ++begin;
  size_t end = begin;
  while (end < value.size() && !IsSpace(value[end])) ++end;
  if (end == begin) return std::nullopt;
  return value.substr(begin, end - begin);
}

// The palette the game's colors.txt gives, or nothing when the reader must refuse it: the n-th
// '[' gives component n from the value of its key, a value that is no number repeating the one
// before it.
inline std::optional<std::vector<uint32_t>> OraclePalette(const std::string& text) {
  for (char mark : {'[', ':', ']'}) {
    size_t count = 0;
    for (char c : text) count += c == mark;
    if (count != 48) return std::nullopt;
  }
  std::vector<int32_t> components;
  int32_t current = 0;
  for (size_t open = 0; open < text.size(); ++open) {
    if (text[open] != '[') continue;
    const size_t colon = text.find(':', open + 1);
    const std::string key =
        text.substr(open + 1, colon == std::string::npos ? std::string::npos : colon - open - 1);
    if (auto number = OracleInt(OracleTagValue(key, text))) current = *number;
    components.push_back(current);
  }
  std::vector<uint32_t> palette;
  for (size_t k = 0; k < 16; ++k) {
    palette.push_back(uint32_t(components[3 * k]) << 16 | uint32_t(components[3 * k + 1]) << 8 |
                      uint32_t(components[3 * k + 2]));
  }
  return palette;
}

}  // namespace glyphreel::fuzz
