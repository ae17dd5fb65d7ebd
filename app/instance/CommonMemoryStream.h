// A stream over a named block of shared memory, the carrier of a second start's request to the
// running program. The block has a fixed size: writing never grows it.
#pragma once
#include <cstdint>
#include <string>

#include "common/Exceptions.h"
#include "common/Handles.h"
#include "common/Stream.h"

// Raised for a write that would leave the block.
class EAccessViolation : public Exception { using Exception::Exception; };
// Raised when the named block can be neither created nor opened.
class EFCreateError : public Exception { using Exception::Exception; };

class TCommonMemoryStream : public TStream {
public:
  // Opens the block `name`, or creates it zero-filled with `size` bytes (paging-file backed).
  TCommonMemoryStream(const std::wstring& name, uint32_t size);
  TCommonMemoryStream(const TCommonMemoryStream&) = delete;
  TCommonMemoryStream& operator=(const TCommonMemoryStream&) = delete;

  // Copies at most the bytes between the position and the end of the block.
  size_t Read(void* buffer, size_t count) override;
  // All or nothing: a write past the end raises EAccessViolation and changes nothing.
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return size_; }

  // Whether the block existed before this stream opened it.
  bool Existed() const { return existed_; }

private:
  UniqueHandle mapping_;
  UniqueMapView view_;
  uint32_t size_;
  int64_t position_ = 0;
  bool existed_ = false;
};
