/*
 * Builds the transfer thread for a download item from the program's options. CreateTransferThread
 * reads the URL's scheme once and picks the kind of thread. An item whose StartTick is zero gets
 * the page-archive thread. An ftp URL gets an FTP thread unless FtpUrlGoesToHttpEngine says the
 * HTTP proxy list should carry it, and every other URL gets an HTTP thread. The helpers copy the
 * timeout, login, proxy and header settings onto their engines, and the thread priority is set
 * last on whichever kind was made.
 */
#include "app/scheduler/ThreadFactory.h"

#include "archive/MHTDownloadThread.h"
#include "common/TextCodec.h"
#include "download/item/DownloadItem.h"
#include "net/ftp/FTPThread.h"
#include "net/http/HTTPThread.h"
#include "net/uri/URI.h"
#include "settings/options/QuarrowOptions.h"
#include "settings/proxy/ProxyUse.h"

namespace {

std::unique_ptr<TTransferThread> NewFtpThread(TQuarrowOptions& options, const std::wstring& url) {
  auto thread = std::make_unique<TFTPThread>(url);
  TFTPSend& client = *thread->Client;
  client.PassiveMode = options.GetBoolean(obFTPPassiveMode);
  client.Timeout = options.GetInteger(oiSocketTimeout);
  client.UserName = WideToAnsi(options.GetString(osFTPAnonymouseUsername));
  client.Password = WideToAnsi(options.GetString(osFTPAnonymousePassword));
  // The firewall fields are filled only when the FTP proxy list yields a proxy; otherwise the
  // client keeps its own values.
  if (const TProxyRec* firewall = options.FTPProxies().SelectProxy()) {
    client.FWHost = WideToAnsi(firewall->Host);
    client.FWPort = WideToAnsi(firewall->Port);
    client.FWUsername = WideToAnsi(firewall->User);
    client.FWPassword = WideToAnsi(firewall->Password);
  }
  return thread;
}

void SetHttpProxy(TQuarrowOptions& options, const std::wstring& scheme, THTTPSend& engine) {
  THttpProxyChoice choice = ChooseHttpProxy(options.HTTPProxies(), scheme);
  if (choice.Proxy) {
    engine.ProxyHost = choice.Proxy->Host;
    engine.ProxyPort = choice.Proxy->Port;
    engine.ProxyUser = choice.Proxy->User;
    engine.ProxyPass = choice.Proxy->Password;
  }
  // With NoCache, both headers are added so that caches are asked not to answer from stored
  // copies.
  if (choice.NoCache) {
    engine.RequestHeaders.Add(L"Pragma: no-cache");
    engine.RequestHeaders.Add(L"Cache-control: no-cache");
  }
}

std::unique_ptr<TTransferThread> NewHttpThread(TQuarrowOptions& options, TCookieManager& cookies,
                                               const TDownloadItem& item, const std::wstring& url,
                                               const std::wstring& scheme) {
  auto engine = std::make_unique<THTTPSend>();
  engine->RequestHeaders.Add(L"Accept-Language: ja");
  std::wstring referer = options.RefererOptions().GetReferer(url);
  // The referer rule returns a whole header line, which is added only when it is not empty.
  if (!referer.empty()) engine->RequestHeaders.Add(referer);
  engine->UserAgent = WideToAnsi(options.GetString(osUserAgent));
  // The engine keeps a pointer, so the cookie store must outlive the thread.
  engine->CookieManager = &cookies;
  engine->Timeout = options.GetInteger(oiSocketTimeout);
  SetHttpProxy(options, scheme, *engine);
  return std::make_unique<THTTPThread>(static_cast<uint8_t>(item.methodType + 1), std::move(engine), url);
}

}  // namespace

std::unique_ptr<TTransferThread> CreateTransferThread(TQuarrowOptions& options, TCookieManager& cookies,
                                                      const TDownloadItem& item, const std::wstring& url) {
  std::unique_ptr<TTransferThread> thread;
  const std::wstring scheme = TURI(url).Scheme();
  if (item.StartTick == 0) {
    thread = std::make_unique<TMHTDownloadThread>(url);
  } else if (scheme == L"ftp" && !FtpUrlGoesToHttpEngine(options.HTTPProxies())) {
    thread = NewFtpThread(options, url);
  } else {
    thread = NewHttpThread(options, cookies, item, url, scheme);
  }
  thread->SetPriority(options.GetInteger(oiThreadPriority));
  return thread;
}
