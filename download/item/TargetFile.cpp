#include "download/item/TargetFile.h"

#include <windows.h>

#include "common/Handles.h"

TTargetState InspectTarget(const std::wstring& path) {
  TTargetState state;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return state;
  const DWORD attributes = data.dwFileAttributes;
  state.Kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TTargetKind::Folder : TTargetKind::File;
  state.Size = (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  state.Hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  state.ReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return state;
}

bool MarkDownloading(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN) != 0;
}

bool MarkFinished(const std::wstring& path) {
  return SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE) != 0;
}

bool DeleteTargetFile(const std::wstring& path) { return DeleteFileW(path.c_str()) != 0; }

bool RenameTargetFile(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
}

bool SetLastWriteTimeUtc(const std::wstring& path, const TDateTimeParts& utc) {
  TDateTimeParts even = utc;
  even.second -= even.second % 2;
  even.millisecond = 0;
  SYSTEMTIME system = PartsToSystemTime(even);
  FILETIME time;
  if (!SystemTimeToFileTime(&system, &time)) return false;
  UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  return SetFileTime(file.Get(), nullptr, nullptr, &time) != 0;
}
