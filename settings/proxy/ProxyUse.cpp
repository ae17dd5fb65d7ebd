/*
 * Both functions take their answer from one SelectProxy call, which gives null for a disabled
 * list, so neither needs its own Enabled check.
 */
#include "settings/proxy/ProxyUse.h"

#include "common/TextCodec.h"

bool FtpUrlGoesToHttpEngine(const TProxyList& httpList) {
  const TProxyRec* proxy = httpList.SelectProxy();
  return proxy && proxy->UseForFTP;
}

THttpProxyChoice ChooseHttpProxy(const TProxyList& httpList, const std::wstring& scheme) {
  THttpProxyChoice choice;
  if (!httpList.Enabled) return choice;
  choice.NoCache = httpList.NoCache;
  const TProxyRec* proxy = httpList.SelectProxy();
  // An https URL without UseForHTTPS leaves Proxy null but keeps NoCache set.
  if (proxy && (LowerCase(scheme) != L"https" || proxy->UseForHTTPS)) choice.Proxy = proxy;
  return choice;
}
