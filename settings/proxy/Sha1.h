// SHA-1 message digest. The proxy-password store hashes the machine-and-user key text with it;
// nothing else in the program needs a hash, so it stays beside its one caller.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TSha1 {
public:
  using TDigest = std::array<uint8_t, 20>;

  TSha1();
  void Update(const void* data, size_t count);
  void Update(const std::string& bytes) { Update(bytes.data(), bytes.size()); }
  // Pads the message and returns its digest; the object is then spent until Reset.
  TDigest Final();
  void Reset();

  static TDigest Digest(const std::string& bytes);

private:
  void ProcessBlock(const uint8_t* block);

  uint32_t state_[5];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t totalBytes_ = 0;
};
