// The RC4 stream cipher, used only to keep stored proxy passwords from being plain text.
// It offers no real secrecy; the stored form depends on exactly this cipher, so it stays.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class TRc4 {
public:
  // Runs the key schedule; keys of 1 to 256 bytes (an empty key is treated as one zero byte).
  TRc4(const void* key, size_t keyLength);

  // XORs the next keystream bytes into `data`: encrypting and decrypting are the same step.
  void Apply(void* data, size_t count);
  std::string Apply(std::string bytes);

private:
  uint8_t s_[256];
  uint8_t i_ = 0, j_ = 0;
};
