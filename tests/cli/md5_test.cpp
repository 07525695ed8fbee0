/*
 * Checks MD5 digests against published values, then checks that a message fed to an Md5 object in
 * pieces hashes like the same message given whole to Md5Hex. The first test ties Md5Hex to known
 * answers, which lets the second use it as its reference.
 */
#include "output/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace glyphreel::cli {
namespace {

struct Md5Case {
  const char* input;
  const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Md5Case kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, MatchesRfc1321Vectors) {
  for (const Md5Case& c : kRfc1321) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Md5Hex(c.input, std::string(c.input).size()), c.digest);
  }
}

// Lengths around the 64-byte block and the 56-byte padding boundary, fed in uneven pieces,
// give the digest of the whole.
TEST(Md5, PiecesGiveTheDigestOfTheWhole) {
  // With 55 bytes, the padding byte and the 8-byte length just fill one block; 56 bytes push the
  // length into a second. 119 and 120 repeat that edge one block later.
  for (size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i * 7 % 26);
    for (size_t piece : {1u, 3u, 63u, 64u, 100u}) {
      SCOPED_TRACE(std::to_string(length) + " bytes in pieces of " + std::to_string(piece));
      Md5 md5;
      for (size_t at = 0; at < length; at += piece) {
        // The last piece is cut to what remains: 1000 bytes in pieces of 63 end with one of 55.
        md5.Update(text.data() + at, std::min(piece, length - at));
      }
      EXPECT_EQ(md5.HexDigest(), Md5Hex(text.data(), text.size()));
    }
  }
}

}  // namespace
}  // namespace glyphreel::cli
