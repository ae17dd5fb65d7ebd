/*
 * Converts bytes to Base64 text and back by packing 8-bit bytes into 6-bit alphabet indices.
 */
#include "common/Base64.h"

#include <cstdint>

static const char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::string& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Each full group of three bytes becomes 24 bits, read as four 6-bit indices, so "Man"
  // (0x4D616E) gives "TWFu". The i + 2 test leaves one or two trailing bytes for the code below.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16 |
                     static_cast<uint8_t>(bytes[i + 1]) << 8 | static_cast<uint8_t>(bytes[i + 2]);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += kAlphabet[group >> 6 & 63];
    text += kAlphabet[group & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest == 0) return text;
  // One leftover byte yields two characters and "==", and two leftover bytes yield three
  // characters and "=".
  uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
  if (rest == 2) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
  text += kAlphabet[group >> 18 & 63];
  text += kAlphabet[group >> 12 & 63];
  text += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
  text += '=';
  return text;
}

static int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string Base64Decode(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int bitCount = 0;
  for (char c : text) {
    if (c == '=') break;
    int sextet = SextetOf(c);
    if (sextet < 0) continue;
    // Only the lowest bitCount bits are still pending, so masking to 24 bits drops spent ones. For
    // "TQ==", T=19 and Q=16 make 12 bits, which emit (19 << 6 | 16) >> 4 = 77, 'M', before '='
    // stops the loop.
    bits = (bits << 6 | static_cast<uint32_t>(sextet)) & 0xFFFFFF;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      bytes += static_cast<char>(bits >> bitCount & 0xFF);
    }
  }
  return bytes;
}
