#include "net/gzip/Crc32.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// Built once, before any caller can run.
constexpr std::array<uint32_t, 256> kTable = MakeTable();

inline uint32_t Step(uint32_t c, uint8_t byte) { return kTable[(c ^ byte) & 0xFF] ^ (c >> 8); }

}  // namespace

uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = ~crc;
  // Eight bytes per pass keeps the loop overhead out of the way on large bodies.
  while (count >= 8) {
    c = Step(c, p[0]);
    c = Step(c, p[1]);
    c = Step(c, p[2]);
    c = Step(c, p[3]);
    c = Step(c, p[4]);
    c = Step(c, p[5]);
    c = Step(c, p[6]);
    c = Step(c, p[7]);
    p += 8;
    count -= 8;
  }
  while (count-- > 0) c = Step(c, *p++);
  return ~c;
}
