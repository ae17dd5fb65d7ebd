#include "net/gzip/Crc32.h"

#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string RandomBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

uint32_t ZlibCrc(const std::string& bytes, size_t offset, size_t count) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + offset), static_cast<uInt>(count)));
}

}  // namespace

// Every length around the eight-byte step and every start alignment, so both the unrolled loop
// and the tail loop are compared with zlib's own CRC.
TEST(Crc32, MatchesZlibForAllAlignmentsAndTails) {
  std::string bytes = RandomBytes(100, 1);
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t count = 0; count <= 40; ++count) {
      EXPECT_EQ(ZlibCrc(bytes, offset, count), UpdateCrc32(0, bytes.data() + offset, count))
          << offset << " " << count;
    }
  }
  EXPECT_EQ(0xCBF43926u, UpdateCrc32(0, "123456789", 9));  // the published check value
}

TEST(Crc32, ChainedPiecesGiveTheCrcOfTheWhole) {
  std::string bytes = RandomBytes(1 << 20, 2);
  uint32_t whole = ZlibCrc(bytes, 0, bytes.size());
  EXPECT_EQ(whole, UpdateCrc32(0, bytes.data(), bytes.size()));
  std::mt19937 random(3);
  uint32_t running = 0;
  for (size_t at = 0; at < bytes.size();) {
    size_t piece = std::min<size_t>(random() % 5000, bytes.size() - at);
    running = UpdateCrc32(running, bytes.data() + at, piece);
    at += piece;
  }
  EXPECT_EQ(whole, running);
}
