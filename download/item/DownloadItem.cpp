#include "download/item/DownloadItem.h"

#include <windows.h>

#include "common/Exceptions.h"
#include "common/FileSystem.h"
#include "download/item/FileNames.h"
#include "download/log/LogTree.h"

std::wstring StateText(int state) {
  switch (state) {
    case isWaiting: return L"Waiting...";
    case isPreparing: return L"Preparing...";
    case isRunning: return L"Starting...";
    case isComplete: return L"Download Complete.";
    case isAborted: return L"Aborted.";
    case isRetryWait: return L"Waiting to retry...";
    default: return L"";
  }
}

TDownloadItem::TDownloadItem(std::unique_ptr<TLogTree> log) : Log(std::move(log)) {}

void TDownloadItem::SetState(int newState) {
  try {
    ApplyState(newState);
  } catch (...) {
    RaiseWrapped(L"TDownloadItem.SetState");
  }
}

void TDownloadItem::ApplyState(int newState) {
  if (newState == state) return;
  // Items without a network URL have nothing to transfer: they are complete, quietly.
  if (location.find(L"://") == std::wstring::npos) {
    state = isComplete;
    return;
  }
  if (newState == isRetryWait) {
    if (RetryCount < GetIntegerValue(ovRetryNumber)) {
      ++RetryCount;
      text = StateText(isRetryWait);
    } else {
      if (state == isFailed) return;
      newState = isFailed;  // retries used up: the caller's error message stays in `text`
    }
  } else if (newState != isFailed) {
    text = StateText(newState);
  }
  AddLog(L"ChangeState", text);
  state = static_cast<uint8_t>(newState);
  NeedsRepaint = true;
  if (OnStateChange) OnStateChange(*this);
}

void TDownloadItem::SetFileName(const std::wstring& path) {
  try {
    size_t split = path.rfind(L'\\');
    if (split == std::wstring::npos) split = path.rfind(L':');
    size_t nameStart = split == std::wstring::npos ? 0 : split + 1;
    bool first = fileName.empty();
    // The name part may come from a server: it must neither leave the folder nor name a device.
    fileName = path.empty() ? path : path.substr(0, nameStart) + SafeFileName(path.substr(nameStart));
    if (first) fileNameOrg = fileName;
  } catch (...) {
    RaiseWrapped(L"TDownloadItem.SetFileName");
  }
}

void TDownloadItem::MoveToFolder(const std::wstring& folder) {
  try {
    std::wstring target = folder;
    if (target.empty() || target.back() != L'\\') target += L'\\';
    ForceDirectories(target);
    std::wstring name = fileName.substr(fileName.find_last_of(L"\\:") + 1);
    std::wstring destination = target + name;
    // Moving a file into the folder it is in would only rename it to a numbered name.
    if (CompareStringOrdinal(destination.c_str(), -1, fileName.c_str(), -1, TRUE) == CSTR_EQUAL) return;
    std::wstring pattern = GetStringValue(ovNumberFormat);
    destination = NumberedName(destination, pattern.empty() ? L" (%d)" : pattern);
    MoveFileW(fileName.c_str(), destination.c_str());  // a failed move is not reported
    fileName = destination;
  } catch (...) {
    RaiseWrapped(L"TDownloadItem.MoveToFolder");
  }
}

void TDownloadItem::AddLog(const std::wstring& type, const std::wstring& entry) {
  if (Log) Log->AddLog(type, entry);
}

TVariant TDownloadItem::QueryValue(int kind, int key) {
  TVariant value;
  if (OnGetValue) OnGetValue(*this, kind, value, key);
  return value;
}

int32_t TDownloadItem::GetIntegerValue(int key) { return VariantToInteger(QueryValue(okInteger, key)); }
bool TDownloadItem::GetBooleanValue(int key) { return VariantToBoolean(QueryValue(okBoolean, key)); }
std::wstring TDownloadItem::GetStringValue(int key) { return VariantToString(QueryValue(okString, key)); }
