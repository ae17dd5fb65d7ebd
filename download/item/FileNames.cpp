#include "download/item/FileNames.h"

#include <windows.h>

#include <cstdint>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/FileSystem.h"

bool IsRegisteredFileType(const std::wstring& extension) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, extension.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TSplitName SplitExtension(const std::wstring& name) {
  size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return {name, L""};
  TSplitName split{name.substr(0, dot), name.substr(dot)};
  for (;;) {
    size_t inner = split.base.rfind(L'.');
    if (inner == std::wstring::npos) break;
    std::wstring innerExtension = split.base.substr(inner);
    if (!IsRegisteredFileType(innerExtension)) break;
    split.extension = innerExtension + split.extension;
    split.base.erase(inner);
  }
  return split;
}

static bool NameTaken(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring NumberedName(const std::wstring& path, const std::wstring& pattern) {
  if (!FileExists(path)) return path;
  size_t slash = path.find_last_of(L"\\/");
  std::wstring folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
  TSplitName split = SplitExtension(path.substr(folder.size()));
  std::wstring previous;
  for (int32_t n = 2; n < INT32_MAX; ++n) {
    std::wstring candidate = folder + split.base + FormatDateTime(FormatInteger(pattern, n), Now()) + split.extension;
    if (!NameTaken(candidate)) return candidate;
    // A pattern that does not number (no %d) names the same file each time.
    if (candidate == previous) break;
    previous = candidate;
  }
  throw Exception(L"空いているファイル名が見つかりません: " + path);
}
