/*
 * Moves six fields between a download item and the property carrier. ReadProps splits location
 * into folder and rest, and takes fileName's folder. WriteProps first calls RequireReady, then
 * writes back only the values marked changed. Each edited folder is rejoined with the item's own
 * file part. Failures in either method are rewrapped with the method's name.
 */
#include "download/item/DownloadItemProperty.h"

#include "common/Exceptions.h"
#include "net/uri/URI.h"

static std::wstring FileFolder(const std::wstring& fileName) {
  size_t slash = fileName.rfind(L'\\');
  // A name without a backslash has an empty folder.
  return slash == std::wstring::npos ? L"" : fileName.substr(0, slash);
}

void TDownloadItemProperty::ReadProps(TDownloadItem& item) {
  try {
    std::wstring folder = UrlFolder(item.location);
    SetValue(piUrlFolder, folder);
    SetValue(piUrlRest, item.location.substr(folder.size(), 260));
    SetValue(piFileFolder, FileFolder(item.fileName));
    SetValue(piHeaders, item.headers);
    SetValue(piFtpLogonPattern, item.ftpLogonPattern);
    SetValue(piAcceptAutoFolderChange, item.acceptAutoFolderChange);
  } catch (...) {
    RaiseWrapped(L"TDownloadItemProperty.ReadProps");
  }
}

void TDownloadItemProperty::WriteProps(TDownloadItem& item) {
  try {
    RequireReady();
    if (Changed(piUrlFolder)) {
      std::wstring folder = VariantToString(Value(piUrlFolder));
      // With a single object the edited folder becomes the whole location. With several, each item
      // keeps its own file part after the shared folder.
      item.location = ObjectCount() == 1 ? folder : folder + UrlFileName(item.location);
    }
    if (Changed(piFileFolder)) {
      // If there is no backslash, npos + 1 wraps to 0 and the whole fileName is kept as the name.
      // SetFileName then makes that name part safe.
      std::wstring name = item.fileName.substr(item.fileName.rfind(L'\\') + 1);
      item.SetFileName(VariantToString(Value(piFileFolder)) + L"\\" + name);
    }
    if (Changed(piHeaders)) item.headers = VariantToString(Value(piHeaders));
    if (Changed(piFtpLogonPattern)) item.ftpLogonPattern = VariantToInteger(Value(piFtpLogonPattern));
    if (Changed(piAcceptAutoFolderChange)) item.acceptAutoFolderChange = VariantToBoolean(Value(piAcceptAutoFolderChange));
  } catch (...) {
    RaiseWrapped(L"TDownloadItemProperty.WriteProps");
  }
}
