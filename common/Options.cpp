/*
 * Implements the base options class. It owns the settings tree and copies it only from another
 * TOptions. Every typed accessor raises EOptions naming the class, accessor and index, so only the
 * indexes a derived class overrides can be used. Loading and saving pass straight to the tree,
 * with an existence check before loading and a read-only check before saving.
 */
#include "common/Options.h"

#include <windows.h>

#include "common/Exceptions.h"
#include "common/FileSystem.h"
#include "common/ReplacingFileStream.h"

std::wstring InvalidIndexText(const std::wstring& className, const wchar_t* accessor, int index,
                              const wchar_t* detail) {
  // For class TFoo, accessor GetString and index 7, the text is "TFoo.GetString:", CR LF, "7", CR
  // LF, then the detail.
  return className + L"." + accessor + L":\r\n" + std::to_wstring(index) + L"\r\n" + detail;
}

TOptions::TOptions() : tree_(std::make_unique<TIniTree>()) {}
TOptions::~TOptions() = default;

void TOptions::Assign(const TPersistent& source) {
  auto* options = dynamic_cast<const TOptions*>(&source);
  if (!options) throw Exception(L"Source must be TOption.");
  tree_->Assign(*options->tree_);
}

void TOptions::RaiseInvalidIndex(const wchar_t* accessor, int index) const {
  // ClassName is virtual, so the message names the derived class the caller used.
  throw EOptions(InvalidIndexText(ClassName(), accessor, index, L"invalid index"));
}

// RaiseInvalidIndex never returns, so these bodies need no return value.
bool TOptions::GetBoolean(int index) { RaiseInvalidIndex(L"GetBoolean", index); }
double TOptions::GetDateTime(int index) { RaiseInvalidIndex(L"GetDateTime", index); }
double TOptions::GetFloat(int index) { RaiseInvalidIndex(L"GetFloat", index); }
int32_t TOptions::GetInteger(int index) { RaiseInvalidIndex(L"GetInteger", index); }
int64_t TOptions::GetInt64(int index) { RaiseInvalidIndex(L"GetInt64", index); }
std::wstring TOptions::GetString(int index) { RaiseInvalidIndex(L"GetString", index); }
std::vector<std::wstring> TOptions::GetStrings(int index) { RaiseInvalidIndex(L"GetStrings", index); }
void TOptions::SetBoolean(int index, bool) { RaiseInvalidIndex(L"SetBoolean", index); }
void TOptions::SetDateTime(int index, double) { RaiseInvalidIndex(L"SetDateTime", index); }
void TOptions::SetFloat(int index, double) { RaiseInvalidIndex(L"SetFloat", index); }
void TOptions::SetInteger(int index, int32_t) { RaiseInvalidIndex(L"SetInteger", index); }
void TOptions::SetInt64(int index, int64_t) { RaiseInvalidIndex(L"SetInt64", index); }
void TOptions::SetString(int index, const std::wstring&) { RaiseInvalidIndex(L"SetString", index); }
void TOptions::SetStrings(int index, const std::vector<std::wstring>&) { RaiseInvalidIndex(L"SetStrings", index); }

void TOptions::LoadFromFile(const std::wstring& path) {
  if (FileExists(path)) tree_->LoadFromFile(path);
}

void TOptions::SaveToFile(const std::wstring& path) {
  // The folder is created even when the file then turns out to be read-only and is not written.
  ForceDirectories(FolderOfPath(path));
  if (IsReadOnlyFile(path)) return;  // left untouched, silently
  tree_->SaveToFile(path);
}
