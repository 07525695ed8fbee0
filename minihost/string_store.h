#pragma once
// Texts the host hands out (ThrowError messages, SaveString copies, Sprintf results) must stay
// valid for as long as the environment lives, whichever thread made them.
#include <cstdarg>
#include <deque>
#include <memory>
#include <mutex>

namespace minihost {

class StringStore {
 public:
  // Copies at most `length` bytes of `s`, stopping early at a zero byte, or the whole text when
  // `length` is negative. Null in gives null out.
  char* Save(const char* s, int length = -1);
  // printf-style formatting of any length. A format the C library cannot format (an encoding
  // error) is stored as it stands.
  char* Format(const char* fmt, va_list args);

 private:
  char* Keep(std::unique_ptr<char[]> text);

  std::mutex mutex_;
  std::deque<std::unique_ptr<char[]>> texts_;
};

}  // namespace minihost
