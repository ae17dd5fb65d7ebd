// Writes a file so that a crash or a full disk never leaves it truncated: the bytes go to a
// temporary file in the same folder, and Commit renames that over the target in one step.
// Without Commit (an exception while writing), the temporary file is deleted and the old
// file stays as it was.
#pragma once
#include <memory>
#include <string>

#include "common/FileStream.h"

class TReplacingFileStream : public TStream {
public:
  explicit TReplacingFileStream(const std::wstring& path);
  ~TReplacingFileStream() override;

  size_t Read(void* buffer, size_t count) override { return file_->Read(buffer, count); }
  size_t Write(const void* buffer, size_t count) override { return file_->Write(buffer, count); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return file_->Seek(offset, origin); }
  int64_t Size() override { return file_->Size(); }
  void SetSize(int64_t size) override { file_->SetSize(size); }

  // Flushes to disk and replaces the target. Raises EStreamError when it cannot.
  void Commit();

private:
  std::wstring path_;
  std::wstring tempPath_;
  std::unique_ptr<TFileStream> file_;
};

// The folder part of a path, without its trailing separator ("." when there is none).
std::wstring FolderOfPath(const std::wstring& path);
