/*
 * Maps a named paging-file block once, in the constructor, and serves TStream reads and writes by
 * copying to and from that view at position_, which only Seek and the copies move.
 */
#include "app/instance/CommonMemoryStream.h"

#include <algorithm>
#include <cstring>

#include "app/Texts.h"

TCommonMemoryStream::TCommonMemoryStream(const std::wstring& name, uint32_t size) : size_(size) {
  mapping_.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str()));
  // Read straight after the create call, which returns the existing mapping's handle and flags
  // that case only through the last error.
  existed_ = GetLastError() == ERROR_ALREADY_EXISTS;
  if (mapping_) view_.Reset(MapViewOfFile(mapping_.Get(), FILE_MAP_ALL_ACCESS, 0, 0, size));
  if (!view_) throw EFCreateError(app_texts::SharedMemoryCannotOpen(name));
}

size_t TCommonMemoryStream::Read(void* buffer, size_t count) {
  if (position_ < 0 || position_ >= size_) return 0;
  size_t n = std::min<size_t>(count, static_cast<size_t>(size_ - position_));
  std::memcpy(buffer, static_cast<const uint8_t*>(view_.Get()) + position_, n);
  position_ += n;
  return n;
}

size_t TCommonMemoryStream::Write(const void* buffer, size_t count) {
  // The sum is taken in 64 bits, so a huge count cannot wrap past the check; a negative position
  // left by Seek throws too.
  if (position_ < 0 || static_cast<uint64_t>(position_) + count > size_)
    throw EAccessViolation(app_texts::kSharedMemoryOverrun);
  std::memcpy(static_cast<uint8_t*>(view_.Get()) + position_, buffer, count);
  position_ += count;
  return count;
}

int64_t TCommonMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::Begin: position_ = offset; break;
    case TSeekOrigin::Current: position_ += offset; break;
    case TSeekOrigin::End: position_ = size_ + offset; break;
  }
  return position_;
}
