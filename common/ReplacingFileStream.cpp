/*
 * Writes a file through a temporary file that GetTempFileNameW creates in the same folder, and
 * moves it over the target only on Commit. Destroying an uncommitted stream deletes the temporary.
 * A read-only target is refused before anything is created.
 */
#include "common/ReplacingFileStream.h"

#include <windows.h>

#include "common/Exceptions.h"
#include "common/FileSystem.h"
#include "common/Win32Error.h"

std::wstring FolderOfPath(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  // A root keeps its separator: "\x" gives "\" and "C:\x" gives "C:\", while "C:\a\x" gives
  // "C:\a".
  if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

static std::wstring MakeTempFileBeside(const std::wstring& path) {
  wchar_t name[MAX_PATH + 16];
  std::wstring folder = FolderOfPath(path);
  if (!GetTempFileNameW(folder.c_str(), L"qrw", 0, name)) {
    DWORD code = GetLastError();
    throw EStreamError(L"一時ファイルを作れません \"" + folder + L"\": " + SystemErrorText(code));
  }
  return name;
}

// A rename replaces even a read-only file on some systems; a read-only target must stay as it is,
// as it would if it were opened for writing.
static const std::wstring& RefuseReadOnlyTarget(const std::wstring& path) {
  if (IsReadOnlyFile(path))
    throw EStreamError(L"ファイルを置き換えられません \"" + path + L"\": " + SystemErrorText(ERROR_ACCESS_DENIED));
  return path;
}

TReplacingFileStream::TReplacingFileStream(const std::wstring& path)
    : path_(RefuseReadOnlyTarget(path)), tempPath_(MakeTempFileBeside(path)) {
  try {
    file_ = std::make_unique<TFileStream>(tempPath_, TFileMode::Create);
  } catch (...) {
    // With 0 as its unique number, GetTempFileNameW has already created the empty file, so a
    // failed open removes it.
    DeleteFileW(tempPath_.c_str());
    throw;
  }
}

TReplacingFileStream::~TReplacingFileStream() {
  // Commit leaves file_ null, so a committed file is not deleted here.
  if (!file_) return;
  file_.reset();
  DeleteFileW(tempPath_.c_str());
}

void TReplacingFileStream::Commit() {
  file_->FlushToDisk();
  file_.reset();
  if (!MoveFileExW(tempPath_.c_str(), path_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD code = GetLastError();
    DeleteFileW(tempPath_.c_str());
    throw EStreamError(L"ファイルを置き換えられません \"" + path_ + L"\": " + SystemErrorText(code));
  }
}
