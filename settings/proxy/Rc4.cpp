/*
 * Keeps the RC4 permutation and its two indexes: the constructor scrambles the permutation with
 * the key, and every Apply advances that same state.
 */
#include "settings/proxy/Rc4.h"

#include <utility>

TRc4::TRc4(const void* key, size_t keyLength) {
  static const uint8_t zero = 0;
  // An empty key becomes one zero byte, so n % keyLength never divides by zero.
  auto* k = keyLength > 0 ? static_cast<const uint8_t*>(key) : &zero;
  if (keyLength == 0) keyLength = 1;
  for (int n = 0; n < 256; ++n) s_[n] = static_cast<uint8_t>(n);
  uint8_t j = 0;
  for (int n = 0; n < 256; ++n) {
    j = static_cast<uint8_t>(j + s_[n] + k[n % keyLength]);
    std::swap(s_[n], s_[j]);
  }
}

// i_ and j_ carry over between calls, so applying in pieces continues one keystream.
void TRc4::Apply(void* data, size_t count) {
  auto* at = static_cast<uint8_t*>(data);
  for (size_t n = 0; n < count; ++n) {
    i_ = static_cast<uint8_t>(i_ + 1);
    j_ = static_cast<uint8_t>(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    at[n] ^= s_[static_cast<uint8_t>(s_[i_] + s_[j_])];
  }
}

std::string TRc4::Apply(std::string bytes) {
  Apply(&bytes[0], bytes.size());
  return bytes;
}
