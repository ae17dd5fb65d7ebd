// What the transfer set-up takes from the proxy lists: whether an ftp URL goes to the HTTP
// engine, and which proxy and cache headers the HTTP engine uses for a URL. The FTP client
// takes the FTP list's SelectProxy as its firewall directly (that list's NoCache means nothing
// to FTP). Each call chooses afresh, so a random list may give different answers.
#pragma once
#include <string>

#include "settings/proxy/ProxyList.h"

struct THttpProxyChoice {
  const TProxyRec* Proxy = nullptr;  // none: connect directly
  bool NoCache = false;              // send "Pragma: no-cache" and "Cache-control: no-cache"
};

// True when the HTTP list's chosen proxy also serves ftp URLs.
bool FtpUrlGoesToHttpEngine(const TProxyList& httpList);
// The proxy for an HTTP-engine transfer of a URL with `scheme`: an https URL goes direct
// unless the chosen proxy has UseForHTTPS. NoCache holds whenever the list is in use.
THttpProxyChoice ChooseHttpProxy(const TProxyList& httpList, const std::wstring& scheme);
