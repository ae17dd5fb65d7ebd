// Test support for the completeness-checker plug-ins (jpegprobe, htmlprobe): loads a built plug-in
// the way the download manager does, by full path with both exports looked up by name, and reads
// what the host reads from the file (export names, version strings).
#pragma once
#include <string>
#include <vector>

#include "common/Handles.h"

class TPluginLibrary {
public:
  using TPathQuery = BOOLEAN(WINAPI*)(const wchar_t* path);

  // `fileName` is a library in the folder of the running test program. Raises std::runtime_error
  // when it cannot be loaded; a missing export is left null for the test to report.
  explicit TPluginLibrary(const std::wstring& fileName);
  const std::wstring& Path() const { return path_; }
  std::vector<std::string> ExportNames() const;  // as the export table lists them

  TPathQuery IsSupported = nullptr;
  TPathQuery Check = nullptr;

private:
  std::wstring path_;
  UniqueModule module_;
};

// The entry `name` of the first language of a file's version resource; empty when missing.
std::wstring VersionString(const std::wstring& path, const std::wstring& name);
