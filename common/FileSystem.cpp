/*
 * Answers file-system questions through GetFileAttributesW and builds paths: ForceDirectories
 * walks a folder path level by level after the root that RootLength measures, and the program and
 * settings file names come from ModuleFileName.
 */
#include "common/FileSystem.h"

#include <windows.h>

#include "common/Exceptions.h"
#include "common/Win32Error.h"

bool FileExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsReadOnlyFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Length of the root that is never created: "C:\", "\\server\share\" or a leading "\".
static size_t RootLength(const std::wstring& path) {
  // "C:\x" gives 3 and "C:x" gives 2, so the drive prefix is never treated as a level to create.
  if (path.size() >= 2 && path[1] == L':') return path.size() >= 3 && (path[2] == L'\\' || path[2] == L'/') ? 3 : 2;
  if (path.compare(0, 2, L"\\\\") == 0) {
    size_t server = path.find_first_of(L"\\/", 2);
    if (server == std::wstring::npos) return path.size();
    size_t share = path.find_first_of(L"\\/", server + 1);
    // "\\srv\share\a" gives 12, the share included, so "\\srv\share" itself is never created.
    return share == std::wstring::npos ? path.size() : share + 1;
  }
  return path.empty() || (path[0] != L'\\' && path[0] != L'/') ? 0 : 1;
}

void ForceDirectories(const std::wstring& folder) {
  std::wstring path = folder;
  while (path.size() > RootLength(path) && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  size_t at = RootLength(path);
  while (at < path.size()) {
    size_t next = path.find_first_of(L"\\/", at);
    if (next == std::wstring::npos) next = path.size();
    std::wstring level = path.substr(0, next);
    // ERROR_ALREADY_EXISTS is accepted because the folder may appear between the check and the
    // create.
    if (!DirectoryExists(level) && !CreateDirectoryW(level.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      RaiseLastWin32Error(L"フォルダを作成できません \"" + level + L"\"");
    at = next + 1;
  }
}

std::wstring ChangeFileExt(const std::wstring& path, const std::wstring& extension) {
  // Only a dot after the last separator or colon is an extension: "a.b\c" becomes "a.b\c.ini", not
  // "a.ini".
  size_t dot = path.find_last_of(L".\\/:");
  if (dot == std::wstring::npos || path[dot] != L'.') return path + extension;
  return path.substr(0, dot) + extension;
}

std::wstring ModuleFileName(void* module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), &path[0], static_cast<DWORD>(path.size()));
    // A result that fills the buffer may be cut short, so the buffer doubles and the call repeats
    // until the name fits with room to spare.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  DWORD longLength = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (longLength == 0) return path;
  std::wstring longPath(longLength, L'\0');
  longLength = GetLongPathNameW(path.c_str(), &longPath[0], longLength);
  longPath.resize(longLength);
  return longPath;
}

std::wstring AppFolder() {
  std::wstring program = ModuleFileName();
  return program.substr(0, program.find_last_of(L"\\/") + 1);
}

std::wstring SettingsFileName(void* module) { return ChangeFileExt(ModuleFileName(module), L".ini"); }
