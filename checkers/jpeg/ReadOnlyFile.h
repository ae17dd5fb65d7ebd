// A file opened for reading while others may only read it too: the JPEG checker looks at a
// finished download and must neither change it nor see it change under the walk.
// Positions are 64-bit, so pictures of any size can be stepped through by seeking.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/Handles.h"

class TReadOnlyFile {
public:
  // Raises std::runtime_error when the file cannot be opened.
  explicit TReadOnlyFile(const std::wstring& path);
  // Reads up to `count` bytes at `position`; fewer (or none) where the file ends.
  // Raises std::runtime_error when the system reports a read error.
  size_t ReadAt(uint64_t position, void* buffer, size_t count);

private:
  UniqueFile handle_;
};
