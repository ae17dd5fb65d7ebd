// A stream over a Win32 file handle, wide path names, 64-bit positions.
#pragma once
#include <string>

#include "common/Handles.h"
#include "common/Stream.h"

enum class TFileMode {
  OpenRead,       // existing file, read only; others may read, write and delete meanwhile
  OpenReadWrite,  // existing file
  OpenOrCreate,   // read and write, created when missing
  Create,         // read and write, created or emptied
};

class TFileStream : public TStream {
public:
  // Raises EStreamError with the path and the system's text when the file cannot be opened.
  TFileStream(const std::wstring& path, TFileMode mode, unsigned long attributes = 0);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;

  void FlushToDisk();
  void Close();
  const std::wstring& Path() const { return path_; }

private:
  UniqueFile handle_;
  std::wstring path_;
};
