#include "gamefiles/tag_lookup.h"

#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace glyphreel {

namespace {

using Traits = std::char_traits<char>;

bool IsEnd(Traits::int_type c) { return Traits::eq_int_type(c, Traits::eof()); }

// The C locale's white space, whatever locale the stream carries.
bool IsSpace(Traits::int_type c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(Traits::int_type c) { return c >= '0' && c <= '9'; }

// Moves past leading white space and returns the first other character, left unread.
Traits::int_type SkipSpace(std::streambuf& buffer) {
  Traits::int_type c = buffer.sgetc();
  while (!IsEnd(c) && IsSpace(c)) c = buffer.snextc();
  return c;
}

// The buffer to read from, or null (with failbit set) when the stream is not fit to be read, as
// a standard extraction would refuse it.
std::streambuf* ReadableBuffer(std::istream& in) {
  if (!in.good() || in.rdbuf() == nullptr) {
    in.setstate(std::ios::failbit);
    return nullptr;
  }
  return in.rdbuf();
}

// Leaves the state a standard extraction would: eofbit when the input ran out, failbit when
// nothing was taken.
bool Finish(std::istream& in, Traits::int_type next, bool taken) {
  std::ios::iostate state = std::ios::goodbit;
  if (IsEnd(next)) state |= std::ios::eofbit;
  if (!taken) state |= std::ios::failbit;
  in.setstate(state);
  return taken;
}

// Appends every character up to the end of input or the first read error, and tells which of
// the two ended it, as the stream's state.
std::ios::iostate AppendUntilEnd(std::streambuf& buffer, std::string& text) {
  for (;;) {
    Traits::int_type c;
    try {
      c = buffer.sbumpc();
    } catch (const std::bad_alloc&) {
      throw;         // out of memory is no read error: a text cut short must not pass for the file
    } catch (...) {  // a file buffer reports a failed read by throwing
      return std::ios::badbit;
    }
    if (IsEnd(c)) return std::ios::eofbit | std::ios::failbit;
    text.push_back(Traits::to_char_type(c));
  }
}

// The first place of pattern in text, or npos, in time linear in both lengths: a key can be as
// long as the file it comes from (the palette reader takes keys out of its file), and a plain
// search over such a file takes quadratic time.
size_t FindFirst(const std::string& text, const std::string& pattern) {
  if (pattern.empty()) return 0;
  // border[i]: the length of the longest proper prefix of pattern[0..i] that also ends it.
  std::vector<size_t> border(pattern.size(), 0);
  for (size_t i = 1, k = 0; i < pattern.size(); ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = border[k - 1];
    if (pattern[i] == pattern[k]) ++k;
    border[i] = k;
  }
  for (size_t i = 0, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != pattern[k]) k = border[k - 1];
    if (text[i] == pattern[k]) ++k;
    if (k == pattern.size()) return i + 1 - k;
  }
  return std::string::npos;
}

}  // namespace

std::string ReadWholeFile(std::ifstream& file) {
  // The stream is ours to finish: a read error must end the text, not raise.
  file.exceptions(std::ios::goodbit);
  std::string text;
  if (file.good() && file.rdbuf() != nullptr) {
    try {
      file.setstate(AppendUntilEnd(*file.rdbuf(), text));
    } catch (...) {
      file.close();
      throw;
    }
  }
  file.close();
  return text;
}

std::stringstream ReadTagValue(std::string key, std::string text) {
  if (key.empty() || key.back() != ':') key.push_back(':');
  std::stringstream value(std::ios::in | std::ios::out);
  const size_t match = FindFirst(text, key);
  if (match == std::string::npos) return value;
  const size_t start = match + key.size();
  // The search for ']' starts at the match, so a ']' inside the key itself is found first; it
  // can't end a value that begins after it.
  const size_t close = text.find(']', match);
  const size_t end = (close != std::string::npos && close >= start) ? close : text.size();
  value.write(text.data() + start, static_cast<std::streamsize>(end - start));
  return value;
}

bool ExtractInt(std::istream& in, int32_t& value) {
  std::streambuf* buffer = ReadableBuffer(in);
  if (buffer == nullptr) return false;
  Traits::int_type c = SkipSpace(*buffer);
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = buffer->snextc();
  // The magnitude of INT32_MIN fits; anything past it is out of range, but its remaining digits
  // are still consumed, as a standard extraction does.
  const int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0);
  int64_t magnitude = 0;
  bool digits = false;
  bool in_range = true;
  for (; !IsEnd(c) && IsDigit(c); c = buffer->snextc()) {
    digits = true;
    if (in_range) {
      magnitude = magnitude * 10 + (c - '0');
      in_range = magnitude <= limit;
    }
  }
  const bool taken = digits && in_range;
  if (taken) value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return Finish(in, c, taken);
}

bool ExtractWord(std::istream& in, std::string& word) {
  std::streambuf* buffer = ReadableBuffer(in);
  if (buffer == nullptr) return false;
  Traits::int_type c = SkipSpace(*buffer);
  std::string taken;
  for (; !IsEnd(c) && !IsSpace(c); c = buffer->snextc()) taken.push_back(Traits::to_char_type(c));
  const bool found = !taken.empty();
  if (found) word = std::move(taken);
  return Finish(in, c, found);
}

}  // namespace glyphreel
