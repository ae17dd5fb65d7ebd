// One proxy entry of a proxy list (HTTP or FTP). Plain data: the dialog edits it, the transfer
// set-up copies it into the HTTP engine or FTP client.
#pragma once
#include <string>

struct TProxyRec {
  bool Selected = false;  // the entry used when the list does not choose at random
  std::wstring Host;
  std::wstring Port;      // decimal text
  std::wstring User;      // empty: no proxy authentication
  std::wstring Password;  // plain in memory; protected only where it is stored
  bool UseForHTTPS = false;  // HTTP list only
  bool UseForFTP = false;    // HTTP list only: ftp URLs go through this proxy via the HTTP engine
};

inline bool operator==(const TProxyRec& a, const TProxyRec& b) {
  return a.Selected == b.Selected && a.Host == b.Host && a.Port == b.Port && a.User == b.User &&
         a.Password == b.Password && a.UseForHTTPS == b.UseForHTTPS && a.UseForFTP == b.UseForFTP;
}
inline bool operator!=(const TProxyRec& a, const TProxyRec& b) { return !(a == b); }
