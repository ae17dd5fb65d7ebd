// One completeness-checker plug-in: a library in the program's "CompleteChecker\" folder that
// exports "IsSupported" and "Check". The library is loaded only while the plug-in is enabled, so
// a disabled plug-in costs nothing and can be replaced on disk. TCompleteCheckerList owns these
// objects; the options dialog lists them with the texts of their version resource.
#pragma once
#include <cstddef>
#include <string>
#include <type_traits>

#include "common/Handles.h"
#include "download/checkers/PluginCall.h"

// The options dialog's columns for a plug-in: caption and the version-resource entry shown.
struct TCheckerColumn {
  const wchar_t* caption;
  const wchar_t* versionEntry;
};
inline constexpr TCheckerColumn kCheckerColumns[] = {
    {L"名前", L"ProductName"},
    {L"バージョン", L"FileVersion"},
    {L"説明", L"FileDescription"},
    {L"作者", L"LegalCopyRight"},
};
inline constexpr size_t kCheckerColumnCount = std::extent_v<decltype(kCheckerColumns)>;

class TCompleteChecker {
public:
  // Loads the library once to see whether it is a plug-in at all, then releases it; reads the
  // version texts. The plug-in starts disabled.
  explicit TCompleteChecker(const std::wstring& path);
  ~TCompleteChecker();  // releases the library of an enabled plug-in
  TCompleteChecker(const TCompleteChecker&) = delete;
  TCompleteChecker& operator=(const TCompleteChecker&) = delete;

  const std::wstring& Path() const { return path_; }
  std::wstring FileName() const;  // without the folder
  // The library loaded and exported both entry points when the object was made.
  bool Valid() const { return valid_; }

  // Enabled means loaded. Switching on needs the file still there and both entry points in it;
  // otherwise the plug-in stays off. Switching off releases the library.
  bool Enabled() const { return static_cast<bool>(library_); }
  void SetEnabled(bool on);

  // "IsSupported": false while disabled or when the plug-in faults.
  bool IsSupported(const std::wstring& path) const;
  // "Check": true when the plug-in gave a judgement, which is then in `complete`; false while
  // disabled or when the plug-in faults, `complete` then untouched.
  bool Check(const std::wstring& path, bool& complete) const;

  // The text of column `column` of kCheckerColumns; empty when the file has no such entry.
  const std::wstring& VersionText(size_t column) const { return versionTexts_[column]; }

private:
  static bool Load(const std::wstring& path, UniqueModule& library, TPluginPathQuery& isSupported,
                   TPluginPathQuery& check);

  std::wstring path_;
  bool valid_ = false;
  UniqueModule library_;
  TPluginPathQuery isSupported_ = nullptr;
  TPluginPathQuery check_ = nullptr;
  std::wstring versionTexts_[kCheckerColumnCount];
};
