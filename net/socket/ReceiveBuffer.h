// A byte queue for received data: the socket receives straight into its free tail and readers
// take from its head, so a large body is copied once, from here into the caller's stream.
// Used by TSocketClient for plain bytes and by TTlsSession for bytes still encrypted.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

class TReceiveBuffer {
public:
  const char* Data() const { return data_.get() + begin_; }
  size_t Size() const { return end_ - begin_; }
  bool Empty() const { return begin_ == end_; }

  void Consume(size_t count);
  std::string Take(size_t count);
  void Clear() { begin_ = end_ = 0; }

  // Makes room for `count` more bytes after the unread ones and returns where they go;
  // CommitAppend then says how many actually arrived.
  char* PrepareAppend(size_t count);
  void CommitAppend(size_t count) { end_ += count; }
  void Append(const char* bytes, size_t count);

private:
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t begin_ = 0;
  size_t end_ = 0;
};
