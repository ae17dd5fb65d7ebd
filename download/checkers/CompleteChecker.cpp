#include "download/checkers/CompleteChecker.h"

#include <cwchar>
#include <vector>

#include "common/FileSystem.h"

namespace {

// A file that is no library at all, or one that misses a dependency, must fail quietly: the
// folder is scanned at start-up and nobody is there to close an error box.
class TQuietErrorMode {
public:
  TQuietErrorMode() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &saved_); }
  ~TQuietErrorMode() { SetThreadErrorMode(saved_, nullptr); }
  TQuietErrorMode(const TQuietErrorMode&) = delete;
  TQuietErrorMode& operator=(const TQuietErrorMode&) = delete;

private:
  DWORD saved_ = 0;
};

// FARPROC has no arguments; going through void* states that the real type is known here.
TPluginPathQuery PathQuery(HMODULE library, const char* name) {
  return reinterpret_cast<TPluginPathQuery>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The entries of the version resource's string table for its first translation, in the order of
// kCheckerColumns. The system compares entry names ignoring case.
void ReadVersionTexts(const std::wstring& path, std::wstring (&texts)[kCheckerColumnCount]) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return;

  struct TTranslation {
    WORD language, codePage;
  };
  TTranslation* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof(TTranslation))
    return;
  for (size_t column = 0; column < kCheckerColumnCount; ++column) {
    wchar_t entry[96];
    swprintf(entry, 96, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
             translation->codePage, kCheckerColumns[column].versionEntry);
    wchar_t* value = nullptr;
    if (VerQueryValueW(block.data(), entry, reinterpret_cast<void**>(&value), &length) && value)
      texts[column].assign(value, wcsnlen(value, length));
  }
}

}  // namespace

TCompleteChecker::TCompleteChecker(const std::wstring& path) : path_(path) {
  UniqueModule library;
  TPluginPathQuery isSupported = nullptr, check = nullptr;
  valid_ = Load(path_, library, isSupported, check);
  ReadVersionTexts(path_, versionTexts_);
}

TCompleteChecker::~TCompleteChecker() { SetEnabled(false); }

std::wstring TCompleteChecker::FileName() const {
  size_t slash = path_.find_last_of(L"\\/:");
  return slash == std::wstring::npos ? path_ : path_.substr(slash + 1);
}

bool TCompleteChecker::Load(const std::wstring& path, UniqueModule& library,
                            TPluginPathQuery& isSupported, TPluginPathQuery& check) {
  TQuietErrorMode quiet;
  // A plug-in's own helper libraries are looked for beside it, not beside the program.
  library.Reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!library) return false;
  isSupported = PathQuery(library.Get(), "IsSupported");
  check = PathQuery(library.Get(), "Check");
  return isSupported && check;
}

void TCompleteChecker::SetEnabled(bool on) {
  if (on == Enabled()) return;
  if (on) {
    // The folder was read at start-up; a file deleted since then is not looked for elsewhere.
    if (!FileExists(path_)) return;
    UniqueModule library;
    TPluginPathQuery isSupported = nullptr, check = nullptr;
    if (!Load(path_, library, isSupported, check)) return;
    library_ = std::move(library);
    isSupported_ = isSupported;
    check_ = check;
  } else {
    isSupported_ = nullptr;
    check_ = nullptr;
    library_.Reset();
  }
}

bool TCompleteChecker::IsSupported(const std::wstring& path) const {
  if (!isSupported_) return false;
  return CallPlugin(isSupported_, path.c_str()).yes;
}

bool TCompleteChecker::Check(const std::wstring& path, bool& complete) const {
  if (!check_) return false;
  TPluginAnswer answer = CallPlugin(check_, path.c_str());
  if (answer.faulted) return false;
  complete = answer.yes;
  return true;
}
