/*
 * Splits a URL by plain string searches: the scheme before "://", the authority up to the first
 * "/", "?" or "#", user info before the authority's last "@", then host and port, with an IPv6
 * literal taken out of its brackets. Missing host, port and path get defaults, so only User,
 * Password and Query can come back empty. UrlWithoutUserInfo uses the same authority bounds to cut
 * out just the "user:password@" part.
 */
#include "net/http/RequestURL.h"

#include "common/TextCodec.h"

namespace {

// Any other scheme, known or not, gets "80".
std::wstring DefaultPort(const std::wstring& scheme) {
  if (scheme == L"https") return L"443";
  if (scheme == L"ftp") return L"21";
  return L"80";
}

// Where the authority ends: at the first "/", "?" or "#" after the scheme.
size_t AuthorityEnd(const std::wstring& url, size_t start) {
  size_t end = url.find_first_of(L"/?#", start);
  return end == std::wstring::npos ? url.size() : end;
}

size_t AuthorityStart(const std::wstring& url) {
  size_t marker = url.find(L"://");
  return marker == std::wstring::npos ? 0 : marker + 3;
}

// "[::1]:8080" gives Host "::1" and Port "8080"; without a "]" the text is split at its first ":"
// like a name.
void SplitHostAndPort(const std::wstring& text, TRequestURL& parts) {
  if (!text.empty() && text[0] == L'[') {
    size_t close = text.find(L']');
    if (close != std::wstring::npos) {
      parts.Host = text.substr(1, close - 1);
      if (close + 1 < text.size() && text[close + 1] == L':') parts.Port = text.substr(close + 2);
      return;
    }
  }
  size_t colon = text.find(L':');
  parts.Host = text.substr(0, colon);
  if (colon != std::wstring::npos) parts.Port = text.substr(colon + 1);
}

}  // namespace

std::wstring TRequestURL::Target() const { return Query.empty() ? Path : Path + L"?" + Query; }

std::wstring TRequestURL::HostForHeader() const {
  return Host.find(L':') != std::wstring::npos ? L"[" + Host + L"]" : Host;
}

TRequestURL SplitRequestURL(const std::wstring& text) {
  std::wstring url = Trim(text);
  TRequestURL parts;
  size_t marker = url.find(L"://");
  parts.Scheme = marker == std::wstring::npos ? L"http" : LowerCase(url.substr(0, marker));
  size_t start = AuthorityStart(url);
  size_t end = AuthorityEnd(url, start);
  std::wstring authority = url.substr(start, end - start);

  // The last "@" ends the user info, so in "a:b@c@host" the user is "a", the password "b@c" and
  // the host "host".
  size_t at = authority.rfind(L'@');
  if (at != std::wstring::npos) {
    std::wstring userInfo = authority.substr(0, at);
    size_t colon = userInfo.find(L':');
    parts.User = userInfo.substr(0, colon);
    if (colon != std::wstring::npos) parts.Password = userInfo.substr(colon + 1);
    authority.erase(0, at + 1);
  }
  SplitHostAndPort(authority, parts);
  if (parts.Host.empty()) parts.Host = L"localhost";
  if (parts.Port.empty()) parts.Port = DefaultPort(parts.Scheme);

  std::wstring rest = url.substr(end);
  // The fragment is cut before the "?" search, so a "?" inside it never starts a query.
  rest = rest.substr(0, rest.find(L'#'));
  size_t question = rest.find(L'?');
  parts.Path = rest.substr(0, question);
  if (question != std::wstring::npos) parts.Query = rest.substr(question + 1);
  if (parts.Path.empty()) parts.Path = L"/";
  return parts;
}

std::wstring UrlWithoutUserInfo(const std::wstring& url) {
  size_t start = AuthorityStart(url);
  size_t end = AuthorityEnd(url, start);
  size_t at = url.rfind(L'@', end == 0 ? 0 : end - 1);
  if (at == std::wstring::npos || at < start || at >= end) return url;
  return url.substr(0, start) + url.substr(at + 1);
}
