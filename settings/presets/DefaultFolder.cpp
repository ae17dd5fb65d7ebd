/*
 * A backslash is added only when it is missing: "C:\a" and "C:\a\" both give "C:\a\".
 */
#include "settings/presets/DefaultFolder.h"

#include "common/FileSystem.h"

std::wstring DefaultFolderFor(const std::wstring& path) {
  if (path.empty()) return AppFolder() + L"Downloads\\";
  return path.back() == L'\\' ? path : path + L'\\';
}
