/*
 * Gives each test a new, uniquely named folder under the temporary folder and removes it with all
 * its content on destruction. Whole-file write, read and existence helpers go with it; the write
 * and read helpers raise std::runtime_error on failure.
 */
#include "tests/support/TempFolder.h"

#include <stdexcept>

#include "common/Handles.h"

// Expects the folder with a trailing backslash, since it appends "*" and entry names directly.
// Failed deletions are ignored.
static void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((folder + L"*").c_str(), &data));
  if (find) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = folder + name;
      // Clears read-only and similar attributes, which would otherwise make DeleteFileW and
      // RemoveDirectoryW fail.
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full + L"\\");
      else
        DeleteFileW(full.c_str());
    } while (FindNextFileW(find.Get(), &data));
    find.Reset();  // the folder cannot go while it is being listed
  }
  RemoveDirectoryW(folder.c_str());
}

TTempFolder::TTempFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  // The counter is shared by all instances in the process. Together with the process id it gives
  // names such as "quarrow-test-1234-1\".
  static unsigned counter = 0;
  for (;;) {
    path_ = std::wstring(base) + L"quarrow-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter) + L"\\";
    // A folder that already exists only moves the counter on, while any other error is raised.
    if (CreateDirectoryW(path_.c_str(), nullptr)) return;
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create temp folder");
  }
}

TTempFolder::~TTempFolder() { RemoveTree(path_); }

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file, and sharing mode 0 blocks other access while it is
  // written.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) throw std::runtime_error("cannot create fixture file");
  DWORD put = 0;
  BOOL ok = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  if (!ok || put != bytes.size()) throw std::runtime_error("cannot write fixture file");
}

std::string ReadBytes(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) throw std::runtime_error("cannot open file");
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  return bytes;
}

bool PathExists(const std::wstring& path) {
  // True for files and folders alike.
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
