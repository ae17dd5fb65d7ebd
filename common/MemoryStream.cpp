/*
 * Implements the in-memory stream. Reads copy from the position and stop at the buffer's end, and
 * writes grow the buffer as needed. Seeking past the end is allowed, so a later write leaves zero
 * bytes in the gap.
 */
#include "common/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "common/Exceptions.h"

size_t TMemoryStream::Read(void* buffer, size_t count) {
  if (position_ >= bytes_.size()) return 0;
  size_t n = std::min(count, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  // Growing first keeps the copy inside the buffer: at position 10 of 4 bytes, writing 2 resizes
  // to 12.
  if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
  std::memcpy(&bytes_[position_], buffer, count);
  position_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::Begin     ? 0
                 : origin == TSeekOrigin::Current ? static_cast<int64_t>(position_)
                                                  : static_cast<int64_t>(bytes_.size());
  int64_t target = base + offset;
  if (target < 0) throw EStreamError(L"ストリームの位置が不正です");
  position_ = static_cast<size_t>(target);
  return target;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError(L"ストリームのサイズが不正です");
  bytes_.resize(static_cast<size_t>(size));
  // Shrinking below the position pulls it back to the new end.
  position_ = std::min(position_, bytes_.size());
}
