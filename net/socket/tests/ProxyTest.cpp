// Through tinyproxy: CONNECT tunnels for TLS (with and without Basic authentication) and a
// plain request in absolute form.
#include <winsock2.h>

#include <vector>

#include <gtest/gtest.h>

#include "common/MemoryStream.h"
#include "net/socket/SocketClient.h"
#include "net/socket/tests/HttpExchange.h"

namespace {

// A short marker is returned in place of the body on failure, so the comparison in the test shows
// which step failed.
std::string FetchSmallFile(TSocketClient& client, const std::string& target,
                           const std::string& host) {
  if (!client.SendString(GetRequest(target, host))) return "send failed";
  TResponseHead head = ReadHead(client);
  if (!head.ok) return "no head";
  TMemoryStream body;
  if (!client.ReadExact(body, head.contentLength)) return "body failed";
  return body.Bytes();
}

}  // namespace

TEST(Proxy, TunnelCarriesTlsToTheTarget) {
  struct TCase {
    const char* host;
    const char* portKey;
    const char* hostHeader;
  };
  std::vector<TCase> cases = {{"localhost", "HTTPS_PORT", "localhost"}};
  // The CONNECT line needs the brackets that the address was given without.
  if (Peers().Has("HTTPS6_PORT")) cases.push_back({"::1", "HTTPS6_PORT", "[::1]"});
  for (const TCase& c : cases) {
    TSocketClient client;
    // Setting Tunnel makes Connect go through the proxy, and TunnelStatus reports the proxy's
    // answer to the tunnel request.
    client.Tunnel.Host = "127.0.0.1";
    client.Tunnel.Port = Peers().Value("PROXY_PORT");
    ASSERT_TRUE(client.Connect(c.host, Peers().Value(c.portKey)))
        << c.host << ": " << client.LastError();
    EXPECT_EQ(200, client.TunnelStatus());
    // The certificate is checked against the target, not the proxy.
    ASSERT_TRUE(client.StartTls()) << c.host << ": " << client.LastError();
    // The Host header carries "[::1]" for the IPv6 case, while Connect was given "::1".
    EXPECT_EQ(DocumentBytes("small.txt"), FetchSmallFile(client, "/small.txt", c.hostHeader));
  }
}

TEST(Proxy, TunnelAuthentication) {
  const struct {
    const char* user;
    const char* pass;
    bool accepted;
  } cases[] = {
      {"", "", false},
      {"quarrow", "wrong", false},
      {"quarrow", nullptr, true},  // the bench's password
  };
  // The cases are: no credentials, a wrong password, and the configured password.
  for (const auto& c : cases) {
    TSocketClient client;
    client.Tunnel.Host = "127.0.0.1";
    client.Tunnel.Port = Peers().Value("PROXY_AUTH_PORT");
    client.Tunnel.User = c.user;
    // A null pass means the bench's configured password is used.
    client.Tunnel.Pass = c.pass ? c.pass : Peers().Value("PROXY_PASS");
    bool connected = client.Connect("localhost", Peers().Value("HTTPS_PORT"));
    EXPECT_EQ(c.accepted, connected) << c.user;
    if (!connected) {
      // tinyproxy answers a CONNECT without valid credentials with 401, a plain request with 407.
      EXPECT_TRUE(client.TunnelStatus() == 401 || client.TunnelStatus() == 407)
          << client.TunnelStatus();
      // A refused tunnel is reported as WSAECONNREFUSED, and the connection is not kept open.
      EXPECT_EQ(WSAECONNREFUSED, client.LastError());
      // The proxy status must appear with a space on each side in the description, for example "
      // 407 ".
      std::wstring status = L" " + std::to_wstring(client.TunnelStatus()) + L" ";
      EXPECT_NE(std::wstring::npos, client.LastErrorDesc().find(status));
      EXPECT_FALSE(client.IsConnected());
      continue;
    }
    EXPECT_EQ(200, client.TunnelStatus());
    ASSERT_TRUE(client.StartTls()) << client.LastError();
    EXPECT_EQ(DocumentBytes("small.txt"), FetchSmallFile(client, "/small.txt", "localhost"));
  }
}

TEST(Proxy, PlainRequestInAbsoluteForm) {
  TSocketClient client;
  // Without Tunnel the client connects to the proxy directly, and the request itself names the
  // origin.
  ASSERT_TRUE(client.Connect("127.0.0.1", Peers().Value("PROXY_PORT")));
  // The origin text serves as both the authority of the absolute-form URL and the Host header.
  std::string origin = "127.0.0.1:" + Peers().Value("HTTP_PORT");
  EXPECT_EQ(DocumentBytes("small.txt"),
            FetchSmallFile(client, "http://" + origin + "/small.txt", origin));
}
