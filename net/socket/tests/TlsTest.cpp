// TLS through Schannel against nginx and the scripted server. The fixture http_peers makes the
// Wine prefix trust the bench's test CA; the other certificates must be refused by our own
// check, since Schannel is told to accept anything and leave the judgement to us.
#include <winsock2.h>
#include <wincrypt.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "common/MemoryStream.h"
#include "net/socket/SocketClient.h"
#include "net/socket/tests/HttpExchange.h"

TEST(Tls, TrustedServerByNameOrAddress) {
  const std::string big = DocumentBytes("big.bin");
  struct TCase {
    const char* host;
    const char* portKey;
  };
  // A name, an IPv4 address and, when present, an IPv6 literal must each pass the certificate
  // check and carry big.bin intact.
  std::vector<TCase> cases = {{"localhost", "HTTPS_PORT"}, {"127.0.0.1", "HTTPS_PORT"}};
  if (Peers().Has("HTTPS6_PORT")) cases.push_back({"[::1]", "HTTPS6_PORT"});
  for (const TCase& c : cases) {
    TSocketClient client;
    ASSERT_TRUE(client.Connect(c.host, Peers().Value(c.portKey))) << c.host;
    ASSERT_TRUE(client.StartTls()) << c.host << ": " << client.LastError();
    EXPECT_TRUE(client.IsTls());
    // TlsProtocol is wide text; position 0 accepts any "TLS 1." minor version.
    EXPECT_EQ(0u, client.TlsProtocol().find(L"TLS 1.")) << c.host;
    ASSERT_TRUE(client.SendString(GetRequest("/big.bin", c.host)));
    TResponseHead head = ReadHead(client);
    ASSERT_EQ(static_cast<int64_t>(big.size()), head.contentLength) << c.host;
    TMemoryStream body;
    ASSERT_TRUE(client.ReadExact(body, head.contentLength)) << client.LastError();
    EXPECT_TRUE(body.Bytes() == big) << c.host;
  }
}

TEST(Tls, CertificatesThatDoNotProveTheServerAreRefused) {
  const std::wstring unverifiable = L"証明書を検証できません: ";
  const struct {
    const char* host;
    const char* portKey;
    HRESULT code;
    // Certificate failures report their HRESULT through LastError cast to int, the same field that
    // carries socket error numbers.
    std::wstring text;  // the whole text, or its start when it ends in the system's words
  } cases[] = {
      {"localhost", "HTTPS_OTHER_HOST_PORT", CERT_E_CN_NO_MATCH,
       L"証明書のホスト名が一致しません: localhost"},
      {"127.0.0.1", "HTTPS_OTHER_HOST_PORT", CERT_E_CN_NO_MATCH,
       L"証明書のホスト名が一致しません: 127.0.0.1"},
      {"localhost", "HTTPS_UNTRUSTED_PORT", CERT_E_UNTRUSTEDROOT, unverifiable},
      {"localhost", "HTTPS_SELF_SIGNED_PORT", CERT_E_UNTRUSTEDROOT, unverifiable},
  };
  for (const auto& c : cases) {
    TSocketClient client;
    ASSERT_TRUE(client.Connect(c.host, Peers().Value(c.portKey)));
    // Schannel accepts the certificate, so it is the client's own check that must make StartTls
    // fail.
    EXPECT_FALSE(client.StartTls()) << c.portKey;
    EXPECT_EQ(static_cast<int>(c.code), client.LastError()) << c.portKey;
    const std::wstring& text = client.LastErrorDesc();
    // For an untrusted root, the text is the fixed prefix followed by the system's own
    // description. Only its start is compared, and something must follow it.
    if (c.text == unverifiable)
      EXPECT_TRUE(text.size() > c.text.size() && text.find(c.text) == 0) << c.portKey;
    else
      EXPECT_EQ(c.text, text);
    // A refused certificate leaves the client neither connected nor in TLS.
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.IsTls());
  }
}

TEST(Tls, HandshakeWithAPeerThatSpeaksNoTls) {
  // nginx's plain port answers the ClientHello with an HTTP error page; the scripted server
  // waits for a request head that never comes.
  const struct {
    const char* portKey;
    bool timesOut;
  } cases[] = {{"HTTP_PORT", false}, {"SCRIPTED_PORT", true}};
  for (const auto& c : cases) {
    TSocketClient client;
    // The 500 ms Timeout bounds the scripted case, whose peer never answers the ClientHello.
    client.Timeout = 500;
    ASSERT_TRUE(client.Connect("localhost", Peers().Value(c.portKey)));
    EXPECT_FALSE(client.StartTls()) << c.portKey;
    EXPECT_FALSE(client.IsConnected());
    // The error nginx's reply causes is not pinned down, only required to be nonzero; just the
    // silent peer has a known code.
    if (c.timesOut)
      EXPECT_EQ(WSAETIMEDOUT, client.LastError());
    else
      EXPECT_NE(0, client.LastError());
    const std::wstring prefix = L"TLS のハンドシェイクに失敗しました: ";
    const std::wstring& text = client.LastErrorDesc();
    EXPECT_EQ(0u, text.find(prefix)) << client.LastError();
    // std::min keeps substr from throwing std::out_of_range when the text is shorter than the
    // prefix.
    EXPECT_TRUE(IsDescriptive(text.substr(std::min(prefix.size(), text.size())))) << c.portKey;
  }
}

TEST(Tls, UploadAndEchoAcrossManyRecordsWithSni) {
  std::string payload;
  // At least 600,000 bytes, sent in one SendString together with the head: far more than one TLS
  // record holds.
  for (int i = 0; payload.size() < 600000; ++i) payload += std::to_string(i * 7) + ";";
  TSocketClient client;
  ASSERT_TRUE(client.Connect("localhost", Peers().Value("SCRIPTED_TLS_PORT")));
  ASSERT_TRUE(client.StartTls()) << client.LastError();
  std::string request = "POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                        std::to_string(payload.size()) + "\r\n\r\n" + payload;
  ASSERT_TRUE(client.SendString(request));
  TResponseHead head = ReadHead(client);
  EXPECT_EQ("localhost", head.serverName);  // SNI carried the target's name
  // /echo returns the whole request, head and payload alike.
  ASSERT_EQ(static_cast<int64_t>(request.size()), head.contentLength);
  TMemoryStream echoed;
  ASSERT_TRUE(client.ReadExact(echoed, head.contentLength)) << client.LastError();
  EXPECT_TRUE(echoed.Bytes() == request);
}

TEST(Tls, ServerCloseEndsTheBody) {
  TSocketClient client;
  ASSERT_TRUE(client.Connect("localhost", Peers().Value("HTTPS_PORT")));
  ASSERT_TRUE(client.StartTls());
  // HTTP/1.0, so nginx closes after the answer and the packets can be read until an empty one.
  ASSERT_TRUE(client.SendString(GetRequest("/small.txt", "localhost", "1.0")));
  std::string all;
  for (std::string packet; !(packet = client.ReadPacket()).empty();) all += packet;
  EXPECT_EQ(WSAECONNRESET, client.LastError());
  EXPECT_TRUE(client.PeerClosed()) << "nginx ends with close_notify";
  EXPECT_EQ(DocumentBytes("small.txt"), all.substr(all.find("\r\n\r\n") + 4));
}

// Under TLS only close_notify ends the stream in order: a FIN without it may follow a cut.
TEST(Tls, MisbehavingPeerFailsWithTheSocketError) {
  const struct {
    const char* mode;
    int error;
    bool peerClosed;
    std::wstring text;  // the layer's own, where the system has none
  } cases[] = {{"/stall-body?len=1000&send=100", WSAETIMEDOUT, false, L""},
               {"/reset?len=1000&send=100", WSAECONNRESET, false, L""},
               {"/close-early?len=1000&send=100&cut=1", WSAECONNRESET, false,
                L"TLS の接続が close_notify なしで切れました"},
               {"/close-early?len=1000&send=100", WSAECONNRESET, true, L""}};
  for (const auto& c : cases) {
    TSocketClient client;
    client.Timeout = 500;
    ASSERT_TRUE(client.Connect("localhost", Peers().Value("SCRIPTED_TLS_PORT")));
    ASSERT_TRUE(client.StartTls());
    ASSERT_TRUE(client.SendString(GetRequest(c.mode, "localhost")));
    TResponseHead head = ReadHead(client);
    ASSERT_TRUE(head.ok) << c.mode;
    TMemoryStream body;
    EXPECT_FALSE(client.ReadExact(body, head.contentLength)) << c.mode;
    // Every mode delivers 100 body bytes before it fails, and they stay in body.
    EXPECT_EQ(100, body.Size()) << c.mode;
    EXPECT_EQ(c.error, client.LastError()) << c.mode;
    EXPECT_EQ(c.peerClosed, client.PeerClosed()) << c.mode;
    // Only the case with the layer's own text is compared word for word; the system's texts are
    // not.
    if (!c.text.empty()) {
      EXPECT_EQ(c.text, client.LastErrorDesc()) << c.mode;
    }
  }
}
