/*
 * Wraps one Win32 file handle as a TStream: the constructor maps TFileMode to CreateFileW's
 * access, sharing and creation flags, and every operation raises EStreamError with the path and
 * the system's text when its Win32 call fails.
 */
#include "common/FileStream.h"

#include <windows.h>

#include <algorithm>

#include "common/Exceptions.h"
#include "common/Win32Error.h"

static DWORD CreationOf(TFileMode mode) {
  switch (mode) {
    case TFileMode::OpenRead:
    case TFileMode::OpenReadWrite: return OPEN_EXISTING;
    case TFileMode::OpenOrCreate: return OPEN_ALWAYS;
    case TFileMode::Create: return CREATE_ALWAYS;
  }
  return OPEN_EXISTING;
}

[[noreturn]] static void RaiseFileError(const wchar_t* what, const std::wstring& path) {
  // Taken first, before building the message strings can change the last error.
  DWORD code = GetLastError();
  throw EStreamError(std::wstring(what) + L" \"" + path + L"\": " + SystemErrorText(code));
}

TFileStream::TFileStream(const std::wstring& path, TFileMode mode, unsigned long attributes)
    : path_(path) {
  bool readOnly = mode == TFileMode::OpenRead;
  DWORD access = readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // Read-only opens let other processes read, write and delete the file meanwhile; writable opens
  // let others only read it.
  DWORD share = readOnly ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
  handle_.Reset(CreateFileW(path.c_str(), access, share, nullptr, CreationOf(mode),
                            attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle_) RaiseFileError(L"ファイルを開けません", path);
}

TFileStream::~TFileStream() { Close(); }

void TFileStream::Close() { handle_.Reset(); }

size_t TFileStream::Read(void* buffer, size_t count) {
  DWORD got = 0;
  // ReadFile takes a 32-bit count, so one call moves at most 1 GiB; the caller gets the count
  // actually read, which may be less than asked.
  DWORD ask = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
  if (!ReadFile(handle_.Get(), buffer, ask, &got, nullptr)) RaiseFileError(L"ファイルを読めません", path_);
  return got;
}

size_t TFileStream::Write(const void* buffer, size_t count) {
  DWORD put = 0;
  DWORD ask = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
  if (!WriteFile(handle_.Get(), buffer, ask, &put, nullptr))
    RaiseFileError(L"ファイルに書き込めません", path_);
  return put;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  DWORD method = origin == TSeekOrigin::Begin     ? FILE_BEGIN
                 : origin == TSeekOrigin::Current ? FILE_CURRENT
                                                  : FILE_END;
  LARGE_INTEGER distance, result;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(handle_.Get(), distance, &result, method))
    RaiseFileError(L"ファイルの位置を移せません", path_);
  return result.QuadPart;
}

int64_t TFileStream::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_.Get(), &size)) RaiseFileError(L"ファイルのサイズを得られません", path_);
  return size.QuadPart;
}

void TFileStream::SetSize(int64_t size) {
  // SetEndOfFile cuts the file at the current pointer, so the pointer goes to size first and is
  // then put back, clamped: at position 100, shrinking to 40 leaves it at 40.
  int64_t here = Position();
  Seek(size, TSeekOrigin::Begin);
  if (!SetEndOfFile(handle_.Get())) RaiseFileError(L"ファイルのサイズを変えられません", path_);
  SetPosition(std::min(here, size));
}

void TFileStream::FlushToDisk() {
  if (!FlushFileBuffers(handle_.Get())) RaiseFileError(L"ファイルを書き出せません", path_);
}
