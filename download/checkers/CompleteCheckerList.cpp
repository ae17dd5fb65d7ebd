#include "download/checkers/CompleteCheckerList.h"

#include "common/FileSystem.h"
#include "common/Handles.h"
#include "common/RegExpr.h"
#include "common/TextCodec.h"

namespace {

std::wstring WithBackslash(const std::wstring& folder) {
  if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder;
  return folder + L'\\';
}

// The names of the plain files of a folder, in the order the system lists them.
std::vector<std::wstring> FileNamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((folder + L"*").c_str(), &data));
  if (!find) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(data.cFileName);
  } while (FindNextFileW(find.Get(), &data));
  return names;
}

}  // namespace

TCompleteCheckerList::TCompleteCheckerList() = default;
TCompleteCheckerList::~TCompleteCheckerList() = default;

void TCompleteCheckerList::LoadFolder(const std::wstring& folder) {
  if (!DirectoryExists(folder)) return;
  const std::wstring base = WithBackslash(folder);
  // Unanchored on purpose: a renamed copy such as "name.dll.bak" is still taken when it works.
  TRegExpr library(L".*\\.dll");
  for (const std::wstring& name : FileNamesIn(base)) {
    if (!library.Exec(name)) continue;
    auto checker = std::make_unique<TCompleteChecker>(base + name);
    if (checker->Valid()) items_.push_back(std::move(checker));
  }
}

TCompleteChecker* TCompleteCheckerList::FindByFileName(const std::wstring& name) const {
  for (const auto& checker : items_)
    if (CompareTextIgnoringCase(checker->FileName(), name) == 0) return checker.get();
  return nullptr;
}

TCompleteChecker* TCompleteCheckerList::FindFor(const std::wstring& path) const {
  for (const auto& checker : items_)
    if (checker->Enabled() && checker->IsSupported(path)) return checker.get();
  return nullptr;
}

bool TCompleteCheckerList::CheckFile(const std::wstring& path, bool& complete) const {
  complete = true;
  TCompleteChecker* checker = FindFor(path);
  return checker && checker->Check(path, complete);
}
