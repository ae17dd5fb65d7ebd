/*
 * Opens a file for shared reading and reads byte ranges at absolute positions, seeking before each
 * read so callers need not keep track of the file pointer.
 */
#include "checkers/jpeg/ReadOnlyFile.h"

#include <algorithm>
#include <stdexcept>

TReadOnlyFile::TReadOnlyFile(const std::wstring& path)
    : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
  if (!handle_) throw std::runtime_error("cannot open the picture");
}

size_t TReadOnlyFile::ReadAt(uint64_t position, void* buffer, size_t count) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(handle_.Get(), distance, nullptr, FILE_BEGIN))
    throw std::runtime_error("cannot seek in the picture");
  size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    // Each request is capped at 1 GiB so it fits the DWORD count.
    DWORD ask = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    if (!ReadFile(handle_.Get(), static_cast<char*>(buffer) + done, ask, &got, nullptr))
      throw std::runtime_error("cannot read the picture");
    // A read of zero bytes means the file ended, so a short count is returned instead of an error.
    if (got == 0) break;
    done += got;
  }
  return done;
}
