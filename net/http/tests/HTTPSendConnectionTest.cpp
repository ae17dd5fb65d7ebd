// Connections: one kept open between requests and replaced when the server has closed it or
// the route changes, TLS with the certificate check, plain and CONNECT proxies, IPv6, and the
// results of connections that cannot be made.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "net/http/HTTPSend.h"
#include "net/http/tests/HttpTestSupport.h"

namespace {

// Fails the test without stopping it when the GET fails, and returns the X-Client header the echo
// endpoint answers with; the tests compare it across requests to tell whether one connection
// served them.
std::string ClientOf(THTTPSend& http, const std::wstring& url) {
  TMemoryStream response;
  EXPECT_TRUE(http.Get(url, &response)) << http.ResultCode << " " << http.ResultString;
  return WideToAnsi(http.ResponseHeaders.GetValue(L"X-Client"));
}

}  // namespace

TEST(HTTPSendConnection, KeptAliveBetweenRequests) {
  const struct {
    const char* portKey;
    const char* scheme;
  } cases[] = {{"SCRIPTED_PORT", "http"}, {"SCRIPTED_TLS_PORT", "https"}};
  // Both the plain and the TLS server are reached as "localhost", so ConnectedHost can be checked
  // by name in each case.
  for (const auto& c : cases) {
    THTTPSend http;
    std::string first = ClientOf(http, PeerUrl(c.portKey, "/echo", c.scheme, "localhost"));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(L"localhost", http.ConnectedHost);
    EXPECT_EQ(AnsiToWide(Peers().Value(c.portKey)), http.ConnectedPort);
    // Another URL on the same server: the same connection.
    TMemoryStream ok;
    // A request to another path in between must not replace the connection.
    ASSERT_TRUE(http.Get(PeerUrl(c.portKey, "/ok?len=3", c.scheme, "localhost"), &ok));
    http.RequestHeaders.Clear();
    EXPECT_EQ(first, ClientOf(http, PeerUrl(c.portKey, "/echo", c.scheme, "localhost"))) << c.scheme;
    // The kept connection carries TLS exactly in the https case.
    EXPECT_EQ(c.scheme == std::string("https"), http.Socket().IsTls());
  }
}

TEST(HTTPSendConnection, ReplacedWhenTheServerClosedIt) {
  THTTPSend http;
  std::string first = ClientOf(http, ScriptedUrl("/echo"));
  ASSERT_FALSE(first.empty());
  // Over the same connection: an answer that promises keep-alive, then the server closes.
  TMemoryStream response;
  // This answer promises keep-alive, so the engine keeps the connection although the server closes
  // it right after.
  ASSERT_TRUE(http.Get(ScriptedUrl("/close-after?delay=0"), &response));
  EXPECT_EQ(L"127.0.0.1", http.ConnectedHost);
  // Gives the server's close time to arrive before the next request would go over the kept
  // connection.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  http.RequestHeaders.Clear();
  std::string second = ClientOf(http, ScriptedUrl("/echo"));
  EXPECT_EQ(200, http.ResultCode);
  EXPECT_FALSE(second.empty());
  // A 200 with a different client value shows that the closed connection was replaced without
  // failing the request.
  EXPECT_NE(first, second);
}

TEST(HTTPSendConnection, RouteChangesMakeANewConnection) {
  // The plain server answers a TLS handshake with nothing useful: a kept plain connection must
  // never be taken for the TLS one of the same host and port.
  THTTPSend http;
  // Bounds how long the TLS handshake with the plain server may wait.
  http.Timeout = 1500;
  std::string first = ClientOf(http, ScriptedUrl("/echo"));
  ASSERT_FALSE(first.empty());
  TMemoryStream response;
  EXPECT_FALSE(http.Get(PeerUrl("SCRIPTED_PORT", "/echo", "https"), &response));
  EXPECT_EQ(500, http.ResultCode);
  EXPECT_FALSE(http.ResultString.empty());
  // The failed connection is not kept: nothing is recorded as connected.
  EXPECT_EQ(L"", http.ConnectedHost);
}

TEST(HTTPSendConnection, HttpsChecksTheCertificate) {
  const std::string big = DocumentBytes("big.bin");
  THTTPSend http;
  TMemoryStream response;
  ASSERT_TRUE(http.Get(PeerUrl("HTTPS_PORT", "/big.bin", "https", "localhost"), &response))
      << http.ResultCode << " " << http.ResultString;
  EXPECT_TRUE(response.Bytes() == big);
  EXPECT_TRUE(http.Socket().IsTls());

  const struct {
    const char* portKey;
    std::wstring text;  // the whole text, or its start
  } refused[] = {
      {"HTTPS_OTHER_HOST_PORT", L"証明書のホスト名が一致しません: localhost"},
      {"HTTPS_UNTRUSTED_PORT", L"証明書を検証できません: "},
      {"HTTPS_SELF_SIGNED_PORT", L"証明書を検証できません: "},
  };
  for (const auto& c : refused) {
    THTTPSend bad;
    bool requested = false;
    // Each refusal must happen before the request is built, so OnRequest never fires.
    bad.OnRequest = [&](THTTPSend&) { requested = true; };
    TMemoryStream none;
    EXPECT_FALSE(bad.Get(PeerUrl(c.portKey, "/small.txt", "https", "localhost"), &none)) << c.portKey;
    EXPECT_EQ(500, bad.ResultCode) << c.portKey;
    std::wstring text = AnsiToWide(bad.ResultString);
    // find returning 0 means the result text starts with the expected text.
    EXPECT_EQ(0u, text.find(c.text)) << c.portKey << ": " << bad.ResultString;
    EXPECT_FALSE(requested);
    EXPECT_EQ(L"", bad.ConnectedHost);
    EXPECT_EQ(0, none.Size());
  }
}

TEST(HTTPSendConnection, ConnectionsThatCannotBeMade) {
  // A port nobody listens on: the result stays 500 with no text.
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free loopback port; closing the socket leaves that port with no
  // listener.
  ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address));
  int length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  std::string port = std::to_string(ntohs(address.sin_port));
  closesocket(probe);

  THTTPSend http;
  TMemoryStream response;
  EXPECT_FALSE(http.Get(AnsiToWide("http://127.0.0.1:" + port + "/x"), &response));
  EXPECT_EQ(500, http.ResultCode);
  EXPECT_EQ(5, http.ResultClass());
  // Unlike a certificate refusal, a failed connect leaves no result text.
  EXPECT_EQ("", http.ResultString);
  // TargetHost and TargetPort keep what was tried even though no connection was made.
  EXPECT_EQ(L"127.0.0.1", http.TargetHost);
  EXPECT_EQ(AnsiToWide(port), http.TargetPort);
  EXPECT_EQ(L"", http.ConnectedHost);

  // A local address this machine does not have.
  THTTPSend bound;
  bound.IPInterface = L"192.0.2.1";
  EXPECT_FALSE(bound.Get(NginxUrl("/small.txt"), &response));
  EXPECT_EQ(500, bound.ResultCode);
  EXPECT_EQ("", bound.ResultString);
}

TEST(HTTPSendConnection, BindsTheLocalAddress) {
  THTTPSend http;
  http.IPInterface = L"127.0.0.1";
  std::string client = ClientOf(http, ScriptedUrl("/echo"));
  // The client value begins with the bound local address.
  EXPECT_EQ(0u, client.find("127.0.0.1:")) << client;
}

TEST(HTTPSendConnection, ThroughTheProxies) {
  const std::string small = DocumentBytes("small.txt");
  const std::wstring proxyUser = AnsiToWide(Peers().Value("PROXY_USER"));
  const std::wstring proxyPass = AnsiToWide(Peers().Value("PROXY_PASS"));
  const struct {
    const char* proxyKey;
    bool credentials;
    std::wstring url;
    int code;
  } cases[] = {
      {"PROXY_PORT", false, NginxUrl("/small.txt"), 200},
      {"PROXY_AUTH_PORT", true, NginxUrl("/small.txt"), 200},
      {"PROXY_AUTH_PORT", false, NginxUrl("/small.txt"), 407},
      // CONNECT tunnels for https, with the certificate still checked against the URL's host.
      {"PROXY_PORT", false, PeerUrl("HTTPS_PORT", "/small.txt", "https", "localhost"), 200},
      {"PROXY_AUTH_PORT", true, PeerUrl("HTTPS_PORT", "/small.txt", "https", "localhost"), 200},
      {"PROXY_AUTH_PORT", false, PeerUrl("HTTPS_PORT", "/small.txt", "https", "localhost"), 500},
      {"PROXY_PORT", false, PeerUrl("HTTPS_OTHER_HOST_PORT", "/small.txt", "https", "localhost"), 500},
  };
  for (const auto& c : cases) {
    THTTPSend http;
    http.ProxyHost = L"127.0.0.1";
    // The same proxy fields serve plain requests for http and CONNECT tunnels for https.
    http.ProxyPort = AnsiToWide(Peers().Value(c.proxyKey));
    if (c.credentials) {
      http.ProxyUser = proxyUser;
      http.ProxyPass = proxyPass;
    }
    TMemoryStream response;
    bool complete = http.Get(c.url, &response);
    // Without credentials a plain proxy's 407 becomes the result, while a refused CONNECT tunnel
    // gives 500, as does a certificate for another host behind the tunnel.
    EXPECT_EQ(c.code, http.ResultCode) << c.proxyKey << " " << WideToAnsi(c.url) << ": " << http.ResultString;
    if (c.code == 200) {
      EXPECT_TRUE(complete);
      EXPECT_TRUE(response.Bytes() == small);
    }
    // The proxy password must never appear in the request text the engine keeps.
    EXPECT_EQ(std::string::npos, http.RequestText.find(WideToAnsi(proxyPass)));
  }
}

TEST(HTTPSendConnection, IPv6Literals) {
  // Skipped where the test setup found no IPv6 loopback server.
  if (!Peers().Has("HTTP6_PORT")) GTEST_SKIP() << "no IPv6 loopback";
  const std::string small = DocumentBytes("small.txt");
  for (const char* key : {"HTTP6_PORT", "HTTPS6_PORT"}) {
    THTTPSend http;
    TMemoryStream response;
    const char* scheme = std::string(key) == "HTTPS6_PORT" ? "https" : "http";
    ASSERT_TRUE(http.Get(PeerUrl(key, "/small.txt", scheme, "[::1]"), &response)) << http.ResultString;
    EXPECT_TRUE(response.Bytes() == small);
    // ConnectedHost holds the literal without its brackets.
    EXPECT_EQ(L"::1", http.ConnectedHost);
  }
}
