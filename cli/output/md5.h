#pragma once
// MD5 (RFC 1321), small and dependency-free: the per-frame digests of --framemd5.
#include <cstddef>
#include <cstdint>
#include <string>

namespace glyphreel::cli {

class Md5 {
 public:
  Md5();
  void Update(const void* data, size_t size);
  // Finishes the digest and returns it as 32 lowercase hex digits; the object is spent after it.
  std::string HexDigest();

 private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t total_bytes_ = 0;
  uint8_t pending_[64];
  size_t pending_size_ = 0;
};

std::string Md5Hex(const void* data, size_t size);

}  // namespace glyphreel::cli
