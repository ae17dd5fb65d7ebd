#include "net/cookies/CookieList.h"

#include <shlobj.h>

#include <algorithm>
#include <cmath>

#include "common/Handles.h"
#include "common/TextCodec.h"
#include "common/TextParsing.h"
#include "net/cookies/HttpDate.h"
#include "net/cookies/PublicSuffix.h"
#include "net/uri/URI.h"

// ---- helpers ----

std::vector<TCookieAttribute> SplitSetCookie(const std::wstring& value) {
  std::vector<TCookieAttribute> parts;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = value.find(L';', start);
    const std::wstring part = Trim(value.substr(start, semicolon - start));
    if (!part.empty()) {
      TCookieAttribute attribute;
      const size_t equals = part.find(L'=');
      attribute.HasValue = equals != std::wstring::npos;
      attribute.Name = attribute.HasValue ? Trim(part.substr(0, equals)) : part;
      if (attribute.HasValue) attribute.Value = Trim(part.substr(equals + 1));
      parts.push_back(attribute);
    }
    if (semicolon == std::wstring::npos) break;
    start = semicolon + 1;
  }
  return parts;
}

int CompareCookieText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) - CSTR_EQUAL;
}

namespace {

// An IPv4 address in dotted digits, or an IPv6 literal (the only hosts with a colon).
bool IsAddress(const std::wstring& host) {
  if (host.find(L':') != std::wstring::npos) return true;
  return !host.empty() && host.find_first_not_of(L"0123456789.") == std::wstring::npos;
}

bool PathMatches(const std::wstring& requestPath, const std::wstring& cookiePath) {
  return !cookiePath.empty() && requestPath.compare(0, cookiePath.size(), cookiePath) == 0;
}

bool ReadUInt32(const std::wstring& text, DWORD& value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t number = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    number = number * 10 + static_cast<uint64_t>(c - L'0');
  }
  if (number > 0xFFFFFFFFULL) return false;
  value = static_cast<DWORD>(number);
  return true;
}

// The raw lines of a file (CR LF, LF or CR); false when it cannot be read.
bool ReadAnsiLines(const std::wstring& fileName, std::vector<std::string>& lines) {
  UniqueFile file(CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  BOOL ok;
  while ((ok = ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr)) && got > 0) bytes.append(chunk, got);
  file.Reset();
  if (!ok) return false;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return true;
}

bool HasTxtExtension(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot != std::wstring::npos && LowerCase(name.substr(dot)) == L".txt";
}

}  // namespace

// A server may set a cookie only for its own host or a domain above it; without this rule any
// site could plant cookies for, or read cookies of, every other site through the lookup below.
// A public suffix ("com", "co.jp", "github.io") is above many unrelated sites, so it covers no
// host but itself: a cookie for it could be planted on, and read by, all of them.
bool DomainMatches(const std::wstring& host, const std::wstring& domain) {
  if (domain.empty()) return false;
  if (host == domain) return true;
  // An address has no domains above it: "0.0.1" would otherwise cover 127.0.0.1 and 10.0.0.1.
  if (IsAddress(host)) return false;
  const bool leadingDot = domain[0] == L'.';
  if (!EndsWith(host, leadingDot ? domain : L"." + domain)) return false;
  return !IsPublicSuffix(leadingDot ? domain.substr(1) : domain);
}

// ---- TCookie ----

bool TCookie::FindName(const std::wstring& name, size_t& index) const {
  auto at = std::lower_bound(pairs_.begin(), pairs_.end(), name, [](const TCookiePair& pair, const std::wstring& n) {
    return CompareCookieText(pair.Name, n) < 0;
  });
  index = static_cast<size_t>(at - pairs_.begin());
  return at != pairs_.end() && CompareCookieText(at->Name, name) == 0;
}

void TCookie::SetValue(const std::wstring& name, const std::wstring& value) {
  size_t index;
  if (FindName(name, index))
    pairs_[index].Value = value;
  else
    pairs_.insert(pairs_.begin() + static_cast<std::ptrdiff_t>(index), TCookiePair{name, value});
}

std::wstring TCookie::GetValue(const std::wstring& name) const {
  size_t index;
  return FindName(name, index) ? pairs_[index].Value : std::wstring();
}

bool TCookie::HasName(const std::wstring& name) const {
  size_t index;
  return FindName(name, index);
}

std::wstring TCookie::PairsText() const {
  std::wstring text;
  for (const TCookiePair& pair : pairs_) text += pair.Name + L"=" + pair.Value + L"; ";
  if (!text.empty()) text.pop_back();
  return text;
}

bool TCookie::ParseSetCookie(const std::wstring& value) { return ParseSetCookie(value, Now()); }

bool TCookie::ParseSetCookie(const std::wstring& value, TDateTime now) {
  for (const TCookieAttribute& part : SplitSetCookie(value)) {
    if (!part.HasValue) {
      if (LowerCase(part.Name) == L"secure") Secure = true;
      continue;
    }
    const std::wstring name = LowerCase(part.Name);
    if (name == L"expires") {
      TDateTime expires;
      // A date we cannot read is taken as no date at all, rather than guessed.
      if (!HttpDateToLocal(part.Value, expires)) continue;
      Expires = expires;
      if (Expires < now) return false;
    } else if (name == L"path") {
      Path = part.Value;
    } else if (name == L"domain") {
      Domain = part.Value;
    } else {
      SetValue(part.Name, part.Value);
    }
  }
  return Expires != 0 && !Domain.empty() && !Path.empty();
}

// ---- TCookieList ----

bool TCookieList::Find(const std::wstring& domain, const std::wstring& path, size_t& index) const {
  const std::wstring key = domain + path;
  auto at = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const std::unique_ptr<TCookie>& item, const std::wstring& k) {
                               return CompareCookieText(item->Domain + item->Path, k) < 0;
                             });
  index = static_cast<size_t>(at - items_.begin());
  return at != items_.end() && CompareCookieText((*at)->Domain + (*at)->Path, key) == 0;
}

TCookie& TCookieList::Add(std::unique_ptr<TCookie> cookie) {
  size_t index;
  if (Find(cookie->Domain, cookie->Path, index))
    items_[index] = std::move(cookie);
  else
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(cookie));
  return *items_[index];
}

void TCookieList::Delete(size_t index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index)); }

void TCookieList::Clear() { items_.clear(); }

bool TCookieList::FindCookies(const std::wstring& url, std::vector<TCookie*>& matches) {
  return FindCookies(url, matches, Now());
}

bool TCookieList::FindCookies(const std::wstring& url, std::vector<TCookie*>& matches, TDateTime now) {
  const TURI uri(url);
  const std::wstring path = uri.GetPath();
  matches.clear();
  // Backwards, so that freeing a record does not shift the ones still to visit; the records
  // themselves stay where they are, so earlier matches remain valid.
  for (size_t i = items_.size(); i-- > 0;) {
    TCookie& cookie = *items_[i];
    if (cookie.Expires != 0 && cookie.Expires < now) {
      Delete(i);
      continue;
    }
    if (DomainMatches(uri.Host(), cookie.Domain) && PathMatches(path, cookie.Path)) matches.push_back(&cookie);
  }
  return !matches.empty();
}

// ---- import of the browser's cookie files ----

std::wstring BrowserCookieFolder() {
  wchar_t folder[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COOKIES, nullptr, SHGFP_TYPE_CURRENT, folder))) return L"";
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

void TCookieList::ImportFromIE() {
  const std::wstring folder = BrowserCookieFolder();
  if (folder.empty())
    Clear();
  else
    ImportFromIE(folder);
}

void TCookieList::ImportFromIE(const std::wstring& folder) {
  Clear();
  std::wstring base = folder;
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  const TDateTime now = Now();
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((base + L"*").c_str(), &data));
  if (!find) return;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (HasTxtExtension(data.cFileName)) ImportFile(base + data.cFileName, now);
  } while (FindNextFileW(find.Get(), &data));
}

// A file the browser holds locked is skipped: the other files are still worth importing.
void TCookieList::ImportFile(const std::wstring& fileName, TDateTime now) {
  std::vector<std::string> rawLines;
  if (!ReadAnsiLines(fileName, rawLines)) return;
  std::vector<std::wstring> group;
  for (const std::string& raw : rawLines) {
    const std::wstring line = Trim(AnsiToWide(raw));
    if (line.empty()) continue;
    if (line == L"*") {
      if (group.size() == 8) ImportRecord(group, now);
      group.clear();
    } else {
      group.push_back(line);
    }
  }
  if (group.size() == 8) ImportRecord(group, now);
}

// Lines: name, value, host and path, flags, expiry low and high 32 bits, creation time (2 lines).
void TCookieList::ImportRecord(const std::vector<std::wstring>& lines, TDateTime now) {
  const std::wstring& hostPath = lines[2];
  const size_t slash = hostPath.find(L'/');
  const std::wstring domain = hostPath.substr(0, slash);
  const std::wstring path = slash == std::wstring::npos ? L"/" : hostPath.substr(slash);
  size_t index;
  if (Find(domain, path, index)) {
    Item(index).SetValue(lines[0], lines[1]);
    return;
  }
  // Whole 32-bit steps of the file time (about seven minutes) are precise enough for an expiry.
  // An unreadable high word falls back to the day number, which lands in 1601: skipped below.
  DWORD high;
  if (!ReadUInt32(lines[5], high)) high = static_cast<DWORD>(std::floor(now));
  const TDateTime expires = FileTimeToLocalDateTime(static_cast<uint64_t>(high) << 32);
  if (!(expires > now)) return;
  auto cookie = std::make_unique<TCookie>();
  cookie->Domain = domain;
  cookie->Path = path;
  cookie->Expires = expires;
  cookie->SetValue(lines[0], lines[1]);
  Add(std::move(cookie));
}
