/*
 * Checks TSha1 against known digests and TRc4 against known keystream bytes, and checks that
 * feeding either one in pieces gives the same result as feeding it all at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "settings/proxy/Rc4.h"
#include "settings/proxy/Sha1.h"

namespace {

// Two lower-case hex digits per byte, high nibble first: 0xA5 becomes a5.
std::string Hex(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

std::string Hex(const TSha1::TDigest& digest) { return Hex(digest.data(), digest.size()); }

const char kMillionADigest[] = "34aa973cd4c4daa4f61eeb2bdbad27316534016f";

}  // namespace

TEST(Sha1, StandardVectors) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      // 448 bits: the padding no longer fits in the message's block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), kMillionADigest},
  };
  // Each digest is compared as hex, and a failure names the message length so the failing case can
  // be found.
  for (const auto& c : cases)
    EXPECT_EQ(c.digest, Hex(TSha1::Digest(c.message))) << "length " << c.message.size();
}

TEST(Sha1, PiecewiseUpdateEqualsWhole) {
  // 7 does not divide 64, so pieces straddle every block boundary.
  std::string piece(7, 'a');
  TSha1 sha;
  size_t fed = 0;
  // Feeds whole 7-byte pieces while they fit: 142857 pieces make 999999 bytes, so the next line
  // adds the one byte left over.
  for (; fed + piece.size() <= 1000000; fed += piece.size()) sha.Update(piece);
  sha.Update(std::string(1000000 - fed, 'a'));
  EXPECT_EQ(kMillionADigest, Hex(sha.Final()));
}

// The 40-bit key 0x0102030405 of RFC 6229: keystream at a few offsets, up to 4 KiB in.
TEST(Rc4, KeystreamOfRfc6229Key40Bits) {
  const uint8_t key[] = {1, 2, 3, 4, 5};
  const struct {
    size_t offset;
    const char* bytes;
  } cases[] = {
      {0x0000, "b2396305f03dc027ccc3524a0a1118a8"}, {0x0010, "6982944f18fc82d589c403a47a0d0919"},
      {0x00f0, "28cb1132c96ce286421dcaadb8b69eae"}, {0x0100, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {0x03f0, "45129048e6a0ed0b56b490338f078da5"}, {0x0400, "30abbcc7c20b01609f23ee2d5f6bb7df"},
      {0x0ff0, "068326a2118416d21f9d04b2cd1ca050"}, {0x1000, "ff25b58995996707e51fbdf08b34d875"},
  };
  TRc4 whole(key, sizeof key);
  // Encrypting zeros yields the raw keystream; 0x1010 bytes reach the end of the 16 bytes checked
  // at offset 0x1000.
  std::string stream = whole.Apply(std::string(0x1010, '\0'));
  for (const auto& c : cases)
    EXPECT_EQ(c.bytes, Hex(reinterpret_cast<const uint8_t*>(stream.data()) + c.offset, 16))
        << "offset " << c.offset;

  // Applying in pieces continues the same keystream.
  TRc4 pieces(key, sizeof key);
  std::string joined;
  // Pieces of 13 bytes: 4112 is 316 times 13 plus 4, so the last piece is only 4 bytes long.
  for (size_t at = 0; at < stream.size(); at += 13)
    joined += pieces.Apply(std::string(std::min<size_t>(13, stream.size() - at), '\0'));
  EXPECT_EQ(stream, joined);
}
