#pragma once
// The fuzz input of a face's arguments: a few arguments read from the first bytes, then the
// movie file's bytes. Each argument is one byte of which name and which kind of value, then its
// value: a path of the fixture (or none), or a text of the input's own bytes, or a number. The
// names are mostly the face's own, so that most calls get past the host's checks to the plug-in.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glyphreel::fuzz {

enum class ValueKind { kText, kInt, kFloat, kClip, kBool };

struct FuzzArgument {
  std::string name;  // "" for a positional argument
  ValueKind kind = ValueKind::kText;
  std::string text;    // kText
  int64_t number = 0;  // kInt, kBool; kClip: which of the fixture's clips
  double real = 0;     // kFloat
};

struct FuzzCall {
  std::vector<FuzzArgument> arguments;
  const uint8_t* movie = nullptr;
  size_t movie_size = 0;
};

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Text(size_t most) {
    // The length byte is taken first: what is left is counted after it.
    const size_t wanted = Next() % (most + 1);
    const size_t length = std::min<size_t>(wanted, size_ - at_);
    std::string text(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return text;
  }
  const uint8_t* rest() const { return data_ + at_; }
  size_t rest_size() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// `names` are the face's argument names; `paths` the fixture's files a text may name. A name
// byte past them gives a positional argument or a name the face does not know.
inline FuzzCall ReadFuzzCall(const uint8_t* data, size_t size,
                             const std::vector<std::string>& names,
                             const std::vector<std::string>& paths) {
  ByteReader in(data, size);
  FuzzCall call;
  const int count = in.Next() % 6;
  for (int i = 0; i < count; ++i) {
    const uint8_t which = in.Next();
    FuzzArgument argument;
    const size_t name = which % 8;
    argument.name = name < names.size() ? names[name] : name == 7 ? "size" : "";
    const uint8_t kind = (which >> 3) % 8;
    if (kind < 4) {
      argument.kind = ValueKind::kText;
      const uint8_t choice = in.Next();
      argument.text = choice < 2 * paths.size() ? paths[choice % paths.size()] : in.Text(40);
    } else if (kind == 4) {
      argument.kind = ValueKind::kClip;
      argument.number = in.Next();
    } else if (kind == 5) {
      argument.kind = ValueKind::kInt;
      argument.number = static_cast<int8_t>(in.Next());
    } else if (kind == 6) {
      argument.kind = ValueKind::kFloat;
      argument.real = static_cast<int8_t>(in.Next()) / 4.0;
    } else {
      argument.kind = ValueKind::kBool;
      argument.number = in.Next() & 1;
    }
    call.arguments.push_back(argument);
  }
  call.movie = in.rest();
  call.movie_size = in.rest_size();
  return call;
}

}  // namespace glyphreel::fuzz
