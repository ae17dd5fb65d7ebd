// Free file names for downloads: the name split into base and extension (multi-part extensions
// such as .tar.gz known from the system's file types) and the first free numbered name.
#pragma once
#include <string>

struct TSplitName {
  std::wstring base;
  std::wstring extension;  // with its leading "."; empty when the name has none
};

// a.tar.gz -> a + .tar.gz when the system knows the type ".tar"; setup-1.2.zip -> setup-1.2 + .zip.
TSplitName SplitExtension(const std::wstring& name);

// `path` when no file of that name exists; otherwise folder + base + number text + extension
// for n = 2, 3, ... until a name is free. The number text is `pattern` formatted with n, then
// passed through date-time formatting with the current time.
std::wstring NumberedName(const std::wstring& path, const std::wstring& pattern);

// True when the classes root has a key of exactly this name (".tar").
bool IsRegisteredFileType(const std::wstring& extension);
