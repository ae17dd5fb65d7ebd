/*
 * Keeps the unread bytes between begin_ and end_ of one heap block and reuses the front of the
 * block by moving them down before it ever grows. Both indices go back to zero whenever the buffer
 * empties.
 */
#include "net/socket/ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

void TReceiveBuffer::Consume(size_t count) {
  begin_ += std::min(count, Size());
  // Rewinding when empty lets the next PrepareAppend find the whole capacity free without a move.
  if (begin_ == end_) begin_ = end_ = 0;
}

std::string TReceiveBuffer::Take(size_t count) {
  count = std::min(count, Size());
  std::string bytes(Data(), count);
  Consume(count);
  return bytes;
}

char* TReceiveBuffer::PrepareAppend(size_t count) {
  if (capacity_ - end_ >= count) return data_.get() + end_;
  size_t unread = Size();
  if (capacity_ - unread >= count) {
    // What is left unread is usually the start of a line or a record: a short move.
    std::memmove(data_.get(), Data(), unread);
  } else {
    // With a capacity of 1 MiB, 200 bytes unread and 1 MiB wanted, the compaction test fails, so
    // the block grows to max(2 MiB, 1 MiB + 200) = 2 MiB.
    size_t capacity = std::max(capacity_ * 2, unread + count);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (unread) std::memcpy(grown.get(), Data(), unread);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  begin_ = 0;
  end_ = unread;
  return data_.get() + end_;
}

void TReceiveBuffer::Append(const char* bytes, size_t count) {
  std::memcpy(PrepareAppend(count), bytes, count);
  CommitAppend(count);
}
