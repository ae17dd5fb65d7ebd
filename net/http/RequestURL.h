// The parts of a URL that one HTTP request needs: scheme, credentials, host, port, path and
// query, split the way the request line and the Host header want them (unlike the URL model,
// the path is kept exactly as written). Used by THTTPSend for every request.
#pragma once
#include <string>

struct TRequestURL {
  std::wstring Scheme;    // lower case; "http" when the URL names none
  std::wstring User;
  std::wstring Password;
  std::wstring Host;      // "localhost" when empty; an IPv6 literal without its brackets
  std::wstring Port;      // 80 for http, 443 for https, 21 for ftp when the URL names none
  std::wstring Path;      // from the first "/" after the host; "/" when there is none
  std::wstring Query;     // after the first "?", without it

  // Path, and "?" + Query when there is a query.
  std::wstring Target() const;
  // Host as written in a Host header or an absolute URL: an IPv6 literal in brackets.
  std::wstring HostForHeader() const;
};

// A fragment ("#...") is never part of a request and is dropped.
TRequestURL SplitRequestURL(const std::wstring& url);

// `url` without "user:password@", so that the text can go where credentials must not.
std::wstring UrlWithoutUserInfo(const std::wstring& url);
