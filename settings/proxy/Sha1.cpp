/*
 * Computes SHA-1 in pieces. Update gathers bytes in a 64-byte buffer and passes each full block to
 * ProcessBlock, which folds it into the five-word state. Final sends the padding and the bit
 * length through the same Update, then writes the state out big-endian.
 */
#include "settings/proxy/Sha1.h"

#include <cstring>

namespace {

uint32_t RotateLeft(uint32_t value, int bits) { return value << bits | value >> (32 - bits); }

// Reads four bytes most significant first, the byte order SHA-1 words use.
uint32_t BigEndian32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
         static_cast<uint32_t>(at[2]) << 8 | at[3];
}

}  // namespace

TSha1::TSha1() { Reset(); }

void TSha1::Reset() {
  static const uint32_t initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::memcpy(state_, initial, sizeof state_);
  buffered_ = 0;
  totalBytes_ = 0;
}

void TSha1::ProcessBlock(const uint8_t* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = BigEndian32(block + 4 * i);
  // Expands the 16 message words to 80, each one from four earlier words rotated left by one bit.
  for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

void TSha1::Update(const void* data, size_t count) {
  auto* at = static_cast<const uint8_t*>(data);
  // Counted before buffering, so Final knows the message length even while a partial block is
  // still waiting in buffer_.
  totalBytes_ += count;
  while (count > 0) {
    size_t take = sizeof buffer_ - buffered_;
    if (take > count) take = count;
    std::memcpy(buffer_ + buffered_, at, take);
    buffered_ += take;
    at += take;
    count -= take;
    if (buffered_ == sizeof buffer_) {
      ProcessBlock(buffer_);
      buffered_ = 0;
    }
  }
}

TSha1::TDigest TSha1::Final() {
  // Taken before the padding goes through Update, which also adds those bytes to totalBytes_.
  uint64_t bitLength = totalBytes_ * 8;
  static const uint8_t padding[64] = {0x80};
  // The length goes into the last 8 bytes of a block: pad up to 56 bytes modulo 64.
  size_t padCount = buffered_ < 56 ? 56 - buffered_ : 120 - buffered_;
  // With 10 bytes buffered, 46 pad bytes make 56 and the length ends the block. With 60 buffered,
  // 60 pad bytes make 120: one block is processed and 56 bytes stay, which the length completes.
  // padCount is at most 64, the size of padding.
  Update(padding, padCount);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bitLength >> (56 - 8 * i));
  Update(length, 8);

  TDigest digest;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
  return digest;
}

TSha1::TDigest TSha1::Digest(const std::string& bytes) {
  TSha1 sha;
  sha.Update(bytes);
  return sha.Final();
}
