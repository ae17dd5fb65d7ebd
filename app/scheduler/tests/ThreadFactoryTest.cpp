/*
 * Checks how CreateTransferThread picks and sets up a transfer thread from the options, the cookie
 * store, the item and the URL, and what an HTTP download puts on the wire. The end-to-end tests
 * queue a download of /echo on the scripted peer and drive the scheduler until it ends. They then
 * read back the saved file, which holds the request the peer received. The direct test builds
 * threads without running them and changes the options step by step, so each later call also sees
 * the proxies added before it.
 */
#include <gtest/gtest.h>

#include "app/scheduler/ThreadFactory.h"
#include "app/scheduler/tests/SchedulerFixture.h"
#include "archive/MHTDownloadThread.h"
#include "common/TextCodec.h"
#include "net/cookies/CookieManager.h"
#include "net/ftp/FTPThread.h"
#include "net/http/HTTPThread.h"
#include "tests/peers/PeerConfig.h"

namespace {

std::wstring ScriptedUrl(const std::wstring& path) {
  return L"http://127.0.0.1:" + Utf8ToWide(TPeerConfig::Get().Value("SCRIPTED_PORT")) + path;
}

std::wstring Port(const char* key) { return Utf8ToWide(TPeerConfig::Get().Value(key)); }

// The connections the proxy has opened on a client's behalf, as its log tells them.
size_t Forwarded(const std::string& log) {
  // Counts every occurrence by restarting the search one past each hit; a log with two such lines
  // gives 2, and an empty log gives 0.
  size_t count = 0;
  for (size_t at = log.find("Established connection"); at != std::string::npos;
       at = log.find("Established connection", at + 1))
    ++count;
  return count;
}

class ThreadFactory : public SchedulerTest {
protected:
  // The request the scripted server saw for a download of /echo through the scheduler.
  std::string EchoedRequest(const std::wstring& name) {
    TDownloadItem& item = AddItem(ScriptedUrl(L"/echo"), name);
    // Waits for the item to be both complete and idle, not just complete, before its file is read.
    EXPECT_TRUE(TickUntil([&] { return item.state == isComplete && item.IsIdle(); }));
    return ReadBytes(item.fileName);
  }
};

}  // namespace

TEST_F(ThreadFactory, HttpRequestCarriesTheOptionsHeaders) {
  options.SetString(osUserAgent, L"QuarrowSched/1.0");
  options.RefererOptions().Tree().MakeListSection(L"Referer::Equal")->AddChild(L"127.0.0.1 = http://portal.example/");
  // A cookie in the program's store goes with the request.
  StoreSetCookies(L"127.0.0.1", L"/", {L"Set-Cookie: sid=abc123; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/"},
                  cookies);
  std::string request = EchoedRequest(L"echo.txt");
  EXPECT_NE(std::string::npos, request.find("GET /echo HTTP/1.1\r\n")) << request;
  // Accept-Language is not set in this test, yet the request is expected to carry ja.
  EXPECT_NE(std::string::npos, request.find("\r\nAccept-Language: ja\r\n")) << request;
  EXPECT_NE(std::string::npos, request.find("\r\nReferer: http://portal.example/\r\n")) << request;
  EXPECT_NE(std::string::npos, request.find("\r\nUser-Agent: QuarrowSched/1.0\r\n")) << request;
  EXPECT_NE(std::string::npos, request.find("\r\nCookie: sid=abc123")) << request;
  // NoCache is off here, so no no-cache header may appear; the proxy test checks the opposite.
  EXPECT_EQ(std::string::npos, request.find("no-cache")) << request;
}

TEST_F(ThreadFactory, HttpProxyWithNoCacheCarriesTheRequest) {
  TProxyList& proxies = options.HTTPProxies();
  proxies.Enabled = true;
  proxies.NoCache = true;
  TProxyRec proxy;
  proxy.Selected = true;
  proxy.Host = L"127.0.0.1";
  proxy.Port = Port("PROXY_AUTH_PORT");
  proxy.User = Utf8ToWide(TPeerConfig::Get().Value("PROXY_USER"));
  proxy.Password = Utf8ToWide(TPeerConfig::Get().Value("PROXY_PASS"));
  proxies.Add(proxy);
  const std::wstring proxyLog = TPeerConfig::Get().WindowsPath("RUN_DIR") + L"\\proxy-auth.log";
  // The proxy log persists across runs, so only its growth is checked: exactly one new connection
  // for this download.
  const size_t forwardedBefore = Forwarded(ReadBytes(proxyLog));
  std::string request = EchoedRequest(L"proxied.txt");
  EXPECT_EQ(forwardedBefore + 1, Forwarded(ReadBytes(proxyLog)));
  EXPECT_NE(std::string::npos, request.find("\r\nPragma: no-cache\r\n")) << request;
  // Header names are matched with exactly this casing.
  EXPECT_NE(std::string::npos, request.find("\r\nCache-control: no-cache\r\n")) << request;
}

// Which thread a URL gets, and how it is set up: no transfer runs, the threads stay suspended.
TEST_F(ThreadFactory, ThreadKindsFollowTheItemTheSchemeAndTheProxies) {
  options.SetInteger(oiThreadPriority, tpHigher);
  options.SetBoolean(obFTPPassiveMode, false);
  options.SetInteger(oiSocketTimeout, 4321);
  options.SetString(osFTPAnonymouseUsername, L"guest");
  options.SetString(osFTPAnonymousePassword, L"guest@example.com");
  TDownloadItem item(nullptr);
  // A nonzero StartTick keeps the item off the page-archive path that the last step takes once it
  // is 0.
  item.StartTick = 1;

  std::unique_ptr<TTransferThread> thread = CreateTransferThread(options, cookies, item, L"ftp://127.0.0.1/a.bin");
  auto* ftp = dynamic_cast<TFTPThread*>(thread.get());
  ASSERT_NE(nullptr, ftp);
  EXPECT_FALSE(ftp->Client->PassiveMode);
  EXPECT_EQ(4321, ftp->Client->Timeout);
  EXPECT_EQ("guest", ftp->Client->UserName);
  EXPECT_EQ("guest@example.com", ftp->Client->Password);
  // With no FTP proxy yet, no firewall host is set.
  EXPECT_EQ("", ftp->Client->FWHost);
  EXPECT_EQ(tpHigher, thread->Priority());

  // An FTP proxy list in use becomes the firewall.
  TProxyRec firewall;
  firewall.Selected = true;
  firewall.Host = L"127.0.0.1";
  firewall.Port = L"2121";
  firewall.User = L"fw";
  firewall.Password = L"secret";
  options.FTPProxies().Add(firewall);
  options.FTPProxies().Enabled = true;
  // The scheme is written in capitals here and must still pick the FTP thread.
  thread = CreateTransferThread(options, cookies, item, L"FTP://127.0.0.1/a.bin");
  ftp = dynamic_cast<TFTPThread*>(thread.get());
  ASSERT_NE(nullptr, ftp);
  EXPECT_EQ("127.0.0.1", ftp->Client->FWHost);
  EXPECT_EQ("2121", ftp->Client->FWPort);
  EXPECT_EQ("fw", ftp->Client->FWUsername);
  EXPECT_EQ("secret", ftp->Client->FWPassword);

  // An HTTP proxy that carries FTP takes ftp URLs to the HTTP engine, through itself.
  TProxyRec carrier;
  carrier.Selected = true;
  carrier.Host = L"127.0.0.1";
  carrier.Port = L"3128";
  carrier.UseForFTP = true;
  options.HTTPProxies().Add(carrier);
  options.HTTPProxies().Enabled = true;
  // methodType 1 must become a POST on the HTTP thread.
  item.methodType = 1;
  thread = CreateTransferThread(options, cookies, item, L"ftp://127.0.0.1/a.bin");
  auto* http = dynamic_cast<THTTPThread*>(thread.get());
  ASSERT_NE(nullptr, http);
  EXPECT_EQ(THTTPThread::methodPost, http->Method);
  // The FTP proxy list is still enabled, yet the HTTP carrier takes the ftp URL.
  EXPECT_EQ(L"3128", http->Engine->ProxyPort);
  EXPECT_EQ(4321, http->Engine->Timeout);
  // The engine must point at the fixture's own cookie store, compared by address.
  EXPECT_EQ(&cookies, http->Engine->CookieManager);

  // https goes direct unless the proxy says it serves https.
  thread = CreateTransferThread(options, cookies, item, L"https://127.0.0.1/a.bin");
  http = dynamic_cast<THTTPThread*>(thread.get());
  ASSERT_NE(nullptr, http);
  // The carrier is not marked for https, so no proxy host is set.
  EXPECT_EQ(L"", http->Engine->ProxyHost);

  item.StartTick = 0;  // the item asks for the page archive
  thread = CreateTransferThread(options, cookies, item, L"http://127.0.0.1/page.html");
  EXPECT_NE(nullptr, dynamic_cast<TMHTDownloadThread*>(thread.get()));
  // The priority option reaches the archive thread too.
  EXPECT_EQ(tpHigher, thread->Priority());
}
