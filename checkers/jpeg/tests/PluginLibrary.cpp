/*
 * Loads a plug-in library that sits next to the running test program and looks up its two
 * path-query exports by name, leaving either one null when it is absent. Export names are read
 * straight from the loaded image's export table. Version strings come from the file's version
 * resource, through its first listed translation.
 */
#include "checkers/jpeg/tests/PluginLibrary.h"

#include <cstdio>
#include <stdexcept>

// Keeps everything up to and including the last slash or backslash of the program path. With no
// separator, find_last_of gives npos, npos + 1 wraps to 0, and only fileName is returned.
static std::wstring BesideTestProgram(const std::wstring& fileName) {
  wchar_t self[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + fileName;
}

// FARPROC has no arguments; going through void* states that the real type is known here.
static TPluginLibrary::TPathQuery PathQuery(HMODULE module, const char* name) {
  return reinterpret_cast<TPluginLibrary::TPathQuery>(
      reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// path_ is declared before module_, so it is built first and its c_str() is valid when
// LoadLibraryW runs.
TPluginLibrary::TPluginLibrary(const std::wstring& fileName)
    : path_(BesideTestProgram(fileName)), module_(LoadLibraryW(path_.c_str())) {
  if (!module_) throw std::runtime_error("cannot load the plug-in");
  IsSupported = PathQuery(module_.Get(), "IsSupported");
  Check = PathQuery(module_.Get(), "Check");
}

std::vector<std::string> TPluginLibrary::ExportNames() const {
  // The module handle is the image base. The DOS header's e_lfanew leads to the NT headers, whose
  // export entry holds an address relative to that base; the entry is zero when the image exports
  // nothing.
  auto base = reinterpret_cast<const BYTE*>(module_.Get());
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& table = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  if (table.VirtualAddress == 0) return names;
  auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + table.VirtualAddress);
  auto nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    names.emplace_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
  return names;
}

std::wstring VersionString(const std::wstring& path, const std::wstring& name) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};

  struct TTranslation { WORD language, codePage; };
  TTranslation* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(TTranslation))
    return {};
  // The key uses the first translation's language and code page as four hex digits each: language
  // 0x0411 with code page 0x04b0 gives "041104b0".
  wchar_t entry[128];
  swprintf(entry, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations->language,
           translations->codePage, name.c_str());
  wchar_t* value = nullptr;
  if (!VerQueryValueW(block.data(), entry, reinterpret_cast<void**>(&value), &length) || !value)
    return {};
  return std::wstring(value);
}
