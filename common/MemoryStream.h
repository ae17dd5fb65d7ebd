// A stream over a growable byte buffer in memory.
#pragma once
#include <string>

#include "common/Stream.h"

// Seek may leave the position past the end of the buffer; Read then returns 0 until a Write grows
// the buffer up to that position.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  void SetSize(int64_t size) override;

  const std::string& Bytes() const { return bytes_; }

private:
  std::string bytes_;
  size_t position_ = 0;
};
