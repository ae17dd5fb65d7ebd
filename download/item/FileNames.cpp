#include "download/item/FileNames.h"

#include "common/Handles.h"

#include <cstdint>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/FileSystem.h"

const wchar_t kFallbackFileName[] = L"download";

namespace {

// The longest name one folder entry may have on Windows file systems.
constexpr size_t kMaxNameLength = 255;
// An extension longer than this is no file type worth keeping when a long name is cut.
constexpr size_t kMaxKeptExtension = 32;

// What Windows refuses in a name: control characters and <>:"/\|?*.
bool RefusedByWindows(wchar_t c) { return c < 32 || wcschr(L"<>:\"/\\|?*", c) != nullptr; }

// Refused by Windows, or kept out of names by the program itself (",", ";" and "+" trouble the
// command lines and lists that names are put into).
bool ReplacedInName(wchar_t c) { return RefusedByWindows(c) || c == L',' || c == L';' || c == L'+'; }

bool IsBlankOrDot(wchar_t c) { return c == L'.' || c == L' '; }

// Windows opens these as devices whatever extension follows, in any case; the superscript digits
// count as digits there too.
bool IsReservedDeviceName(std::wstring base) {
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices)
    if (base == device) return true;
  if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0)) return false;
  const wchar_t digit = base[3];
  return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

// Cut to `length` without splitting a surrogate pair.
void CutAt(std::wstring& text, size_t length) {
  if (text.size() <= length) return;
  if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  text.resize(length);
}

// Keeps the extension, when it is a short one, and cuts the base.
void CutToMaxLength(std::wstring& name) {
  if (name.size() <= kMaxNameLength) return;
  const size_t dot = name.rfind(L'.');
  const size_t extensionLength = dot == std::wstring::npos ? 0 : name.size() - dot;
  if (dot == std::wstring::npos || dot == 0 || extensionLength > kMaxKeptExtension) {
    CutAt(name, kMaxNameLength);
    return;
  }
  std::wstring base = name.substr(0, dot);
  CutAt(base, kMaxNameLength - extensionLength);
  name = base + name.substr(dot);
}

void DropTrailingBlanksAndDots(std::wstring& name) {
  while (!name.empty() && IsBlankOrDot(name.back())) name.pop_back();
}

}  // namespace

std::wstring SafeFileName(const std::wstring& name) {
  const size_t separator = name.find_last_of(L"/\\");
  std::wstring clean = separator == std::wstring::npos ? name : name.substr(separator + 1);
  for (wchar_t& c : clean)
    if (ReplacedInName(c)) c = L'_';
  CutToMaxLength(clean);
  // "a." and ".. " would be created as "a" and as the folder itself; "." and ".." name folders.
  DropTrailingBlanksAndDots(clean);
  if (clean.empty()) return kFallbackFileName;
  if (IsReservedDeviceName(clean.substr(0, clean.find(L'.')))) {
    clean.insert(0, 1, L'_');
    CutToMaxLength(clean);
  }
  return clean;
}

bool IsRegisteredFileType(const std::wstring& extension) {
  HKEY opened;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, extension.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  const UniqueKey key(opened);
  return true;
}

TSplitName SplitExtension(const std::wstring& name) {
  size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return {name, L""};
  TSplitName split{name.substr(0, dot), name.substr(dot)};
  for (;;) {
    size_t inner = split.base.rfind(L'.');
    if (inner == std::wstring::npos) break;
    std::wstring innerExtension = split.base.substr(inner);
    if (!IsRegisteredFileType(innerExtension)) break;
    split.extension = innerExtension + split.extension;
    split.base.erase(inner);
  }
  return split;
}

static bool NameTaken(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Date letters can make characters no name may hold ("yyyy/mm/dd", "hh:nn", the locale's short
// date): such a pattern would give names that cannot be created, or that point into folders.
static void CheckNumberText(const std::wstring& pattern, const std::wstring& numberText,
                            const std::wstring& candidateName) {
  for (wchar_t c : numberText) {
    if (RefusedByWindows(c))
      throw Exception(L"番号の書式 \"" + pattern + L"\" は使えません: ファイル名に使えない" +
                      (c < 32 ? std::wstring(L"制御文字") : L"文字 \"" + std::wstring(1, c) + L"\"") + L"ができます");
  }
  if (!candidateName.empty() && IsBlankOrDot(candidateName.back()))
    throw Exception(L"番号の書式 \"" + pattern + L"\" は使えません: ファイル名が点か空白で終わります");
}

std::wstring NumberedName(const std::wstring& path, const std::wstring& pattern) {
  if (!FileExists(path)) return path;
  size_t slash = path.find_last_of(L"\\/");
  std::wstring folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
  TSplitName split = SplitExtension(path.substr(folder.size()));
  std::wstring previous;
  for (int32_t n = 2; n < INT32_MAX; ++n) {
    const std::wstring numberText = FormatDateTime(FormatInteger(pattern, n), Now());
    const std::wstring name = split.base + numberText + split.extension;
    CheckNumberText(pattern, numberText, name);
    std::wstring candidate = folder + name;
    if (!NameTaken(candidate)) return candidate;
    // A pattern that does not number (no %d) names the same file each time.
    if (candidate == previous) break;
    previous = candidate;
  }
  throw Exception(L"空いているファイル名が見つかりません: " + path);
}

static int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

std::wstring DecodePercent(const std::wstring& name) {
  std::wstring out;
  for (size_t i = 0; i < name.size(); ++i) {
    wchar_t c = name[i];
    // A decoded "%" may open an escape of its own: a name escaped twice comes out plain.
    while (c == L'%' && i + 2 < name.size() && HexValue(name[i + 1]) >= 0 && HexValue(name[i + 2]) >= 0) {
      c = static_cast<wchar_t>(HexValue(name[i + 1]) * 16 + HexValue(name[i + 2]));
      i += 2;
    }
    out += c;
  }
  return out;
}
