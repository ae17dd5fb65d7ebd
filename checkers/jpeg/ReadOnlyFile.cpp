#include "checkers/jpeg/ReadOnlyFile.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

TReadOnlyFile::TReadOnlyFile(const std::wstring& path) {
  handle_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the picture");
}

TReadOnlyFile::~TReadOnlyFile() { CloseHandle(handle_); }

size_t TReadOnlyFile::ReadAt(uint64_t position, void* buffer, size_t count) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN))
    throw std::runtime_error("cannot seek in the picture");
  size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    DWORD ask = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    if (!ReadFile(handle_, static_cast<char*>(buffer) + done, ask, &got, nullptr))
      throw std::runtime_error("cannot read the picture");
    if (got == 0) break;
    done += got;
  }
  return done;
}
