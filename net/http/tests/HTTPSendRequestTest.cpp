// What the engine sends: the header lines in their order and with their precedence, the request
// line for direct and proxied requests, credentials (and their masking in the logged text),
// bodies, and what stops a request before it is sent. The scripted server's /echo answers with
// the request as it arrived.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/Base64.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "net/http/HTTPSend.h"
#include "net/http/tests/HttpTestSupport.h"

namespace {

// Runs a GET and parses the body the scripted /echo sent back. The EXPECTs do not stop the test,
// so after a failed request the caller still gets a parse of whatever arrived and its own checks
// report the difference.
TEchoedRequest EchoOf(THTTPSend& http, const std::wstring& url) {
  TMemoryStream response;
  EXPECT_TRUE(http.Get(url, &response)) << http.ResultCode << " " << http.ResultString;
  EXPECT_EQ(200, http.ResultCode);
  return ParseEcho(response.Bytes());
}

// Host and port as the engine writes them into Host and into the Referer it builds; the port comes
// from the peers' SCRIPTED_PORT value.
std::string ScriptedAuthority() { return "127.0.0.1:" + Peers().Value("SCRIPTED_PORT"); }

}  // namespace

// With no caller lines the engine sends exactly four header lines in a fixed order. The URL's
// fragment never reaches the request line, and the Referer is built from the target's own
// authority plus /index.html.
TEST(HTTPSendRequest, EngineLinesInTheirOrder) {
  THTTPSend http;
  TEchoedRequest echo = EchoOf(http, ScriptedUrl("/echo?x=1#fragment"));
  EXPECT_EQ("GET /echo?x=1 HTTP/1.1", echo.RequestLine);
  EXPECT_EQ((std::vector<std::string>{"User-Agent", "Host", "Connection", "Referer"}), echo.Names());
  EXPECT_EQ("Mozilla/4.0 (compatible; MSIE 6.0; Win32)", echo.Value("User-Agent"));
  EXPECT_EQ(ScriptedAuthority(), echo.Value("Host"));
  EXPECT_EQ("Keep-Alive", echo.Value("Connection"));
  EXPECT_EQ("http://" + ScriptedAuthority() + "/index.html", echo.Value("Referer"));
  EXPECT_TRUE(http.KeepAlive);
  // The logged text is the request exactly as sent when it carries no credentials.
  size_t headEnd = http.RequestText.size();
  // 24 is the length of "GET /echo?x=1 HTTP/1.1" (22) plus CRLF; the text must start with the
  // request line itself.
  EXPECT_EQ("GET /echo?x=1 HTTP/1.1\r\n", http.RequestText.substr(0, 24));
  // The last four characters are the blank line that closes the header block, so nothing (no body
  // on a GET) follows it in the logged text.
  EXPECT_EQ("\r\n\r\n", http.RequestText.substr(headEnd - 4));
  // Without a proxy the connection target is the server named in the URL; compare the proxy test,
  // where TargetHost becomes the proxy.
  EXPECT_EQ(L"127.0.0.1", http.TargetHost);
  EXPECT_EQ(AnsiToWide(Peers().Value("SCRIPTED_PORT")), http.TargetPort);
}

// A caller's line replaces the engine's line of the same name rather than adding a second one
// (each count is 1). Range is the exception: the entry in Ranges wins over the caller's
// "bytes=5-", and its spec " 0-9 " is trimmed to "bytes=0-9".
TEST(HTTPSendRequest, CallerLinesWinExceptRange) {
  THTTPSend http;
  http.RequestHeaders.Add(L"User-Agent: CallerAgent/1.0");
  http.RequestHeaders.Add(L"Referer: http://caller.example/page.html");
  http.RequestHeaders.Add(L"Range: bytes=5-");
  http.RequestHeaders.Add(L"Host: caller.example");
  http.Ranges.push_back({L" 0-9 ", false});
  TEchoedRequest echo = EchoOf(http, ScriptedUrl("/echo"));
  EXPECT_EQ(1u, echo.CountOf("User-Agent"));
  EXPECT_EQ("CallerAgent/1.0", echo.Value("User-Agent"));
  EXPECT_EQ(1u, echo.CountOf("Referer"));
  EXPECT_EQ("http://caller.example/page.html", echo.Value("Referer"));
  EXPECT_EQ(1u, echo.CountOf("Host"));
  EXPECT_EQ("caller.example", echo.Value("Host"));
  EXPECT_EQ(1u, echo.CountOf("Range"));
  EXPECT_EQ("bytes=0-9", echo.Value("Range"));
}

// "compress, gzip" is asked for only when the URL, query included, ends in ".gz" in any case. So
// "X.GZ" qualifies, while "a.gzip" and "a.gz&b=1" do not. A caller's Accept-Encoding line replaces
// the engine's.
TEST(HTTPSendRequest, GzipTargetsAskForGzip) {
  const struct {
    std::string path;
    std::wstring callerLine;
    std::string acceptEncoding;  // "" for none
  } cases[] = {
      {"/echo?file=archive.tar.gz", L"", "compress, gzip"},
      {"/echo?name=X.GZ", L"", "compress, gzip"},
      {"/echo?file=a.gzip", L"", ""},
      {"/echo?file=a.gz&b=1", L"", ""},
      {"/echo?file=a.gz", L"Accept-Encoding: identity", "identity"},
  };
  for (const auto& c : cases) {
    // A fresh engine per case, so no caller line carries over into the next request.
    THTTPSend http;
    if (!c.callerLine.empty()) http.RequestHeaders.Add(c.callerLine);
    TEchoedRequest echo = EchoOf(http, ScriptedUrl(c.path));
    EXPECT_EQ(c.acceptEncoding.empty() ? 0u : 1u, echo.CountOf("Accept-Encoding")) << c.path;
    EXPECT_EQ(c.acceptEncoding, echo.Value("Accept-Encoding")) << c.path;
  }
}

// Credentials in the URL win over UserName/Password (case two). A '%' in the password is sent as
// written, and a user without a password sends "carol:". The userinfo never reaches the Referer.
TEST(HTTPSendRequest, CredentialsAreSentButNeverLogged) {
  const struct {
    std::string urlUser;     // "user:password@" in the URL, or ""
    std::wstring userName, password;
    std::string expected;    // "user:password" sent
  } cases[] = {
      {"alice:s3cret%pw@", L"", L"", "alice:s3cret%pw"},
      {"alice:url-pw@", L"bob", L"other-pw", "alice:url-pw"},
      {"", L"bob", L"b0b-pw", "bob:b0b-pw"},
      {"carol@", L"", L"", "carol:"},
  };
  for (const auto& c : cases) {
    THTTPSend http;
    http.UserName = c.userName;
    http.Password = c.password;
    std::string logged;
    // The hook copies RequestText at the moment of sending; comparing it with the final property
    // shows that both hold the same masked text.
    http.OnRequest = [&](THTTPSend& sender) { logged = sender.RequestText; };
    std::string url = "http://" + c.urlUser + ScriptedAuthority() + "/echo";
    TEchoedRequest echo = EchoOf(http, AnsiToWide(url));
    EXPECT_EQ("Basic " + Base64Encode(c.expected), echo.Value("Authorization")) << url;
    EXPECT_EQ("http://" + ScriptedAuthority() + "/index.html", echo.Value("Referer")) << url;
    EXPECT_EQ(logged, http.RequestText);
    EXPECT_NE(std::string::npos, logged.find("\r\nAuthorization: Basic ********\r\n")) << logged;
    EXPECT_EQ(std::string::npos, logged.find(Base64Encode(c.expected))) << logged;
    // The password is everything after the first colon. For "carol:" it is empty and is skipped,
    // because find("") would match at position 0.
    std::string password = c.expected.substr(c.expected.find(':') + 1);
    if (!password.empty()) {
      EXPECT_EQ(std::string::npos, logged.find(password)) << logged;
    }
  }
  // A caller's own Authorization line is sent unchanged, but it is logged with its scheme word
  // kept and the credential replaced by asterisks.
  THTTPSend http;
  http.RequestHeaders.Add(L"Authorization: Bearer token-of-the-caller");
  TEchoedRequest echo = EchoOf(http, ScriptedUrl("/echo"));
  EXPECT_EQ("Bearer token-of-the-caller", echo.Value("Authorization"));
  EXPECT_NE(std::string::npos, http.RequestText.find("\r\nAuthorization: Bearer ********\r\n"));
}

// Content-Length and Content-Type come before the engine's lines. The type defaults to
// form-urlencoded, and UploadSize counts the body bytes: 17 for "name=value&other=" plus 100000,
// which is 100017.
TEST(HTTPSendRequest, PostSendsItsBodyWithLengthAndType) {
  const std::string payload = "name=value&other=" + std::string(100000, 'x');
  THTTPSend http;
  TMemoryStream body(payload);
  TMemoryStream response;
  ASSERT_TRUE(http.Post(ScriptedUrl("/echo"), &body, &response)) << http.ResultString;
  TEchoedRequest echo = ParseEcho(response.Bytes());
  EXPECT_EQ("POST /echo HTTP/1.1", echo.RequestLine);
  EXPECT_EQ((std::vector<std::string>{"Content-Length", "Content-Type", "User-Agent", "Host",
                                      "Connection", "Referer"}),
            echo.Names());
  EXPECT_EQ(std::to_string(payload.size()), echo.Value("Content-Length"));
  EXPECT_EQ("application/x-www-form-urlencoded", echo.Value("Content-Type"));
  EXPECT_TRUE(echo.Body == payload);
  EXPECT_EQ(static_cast<int64_t>(payload.size()), http.UploadSize);

  // An empty body announces its length and nothing else; a caller's type is kept.
  THTTPSend empty;
  // With an empty body no Content-Type line is sent at all, even though MimeType is set; only
  // "Content-Length: 0" describes it.
  empty.MimeType = L"text/xml";
  TMemoryStream none;
  TMemoryStream answer;
  ASSERT_TRUE(empty.Post(ScriptedUrl("/echo"), &none, &answer));
  TEchoedRequest emptyEcho = ParseEcho(answer.Bytes());
  EXPECT_EQ("0", emptyEcho.Value("Content-Length"));
  EXPECT_EQ(0u, emptyEcho.CountOf("Content-Type"));
}

TEST(HTTPSendRequest, ExpectContinueWaitsForTheServer) {
  // The scripted server asks for the body with "100 Continue"; nginx refuses a POST to a
  // static file at once, and then the body must not be sent.
  const std::string payload(5000, 'p');
  THTTPSend http;
  http.ExpectContinue = true;
  http.Timeout = 5000;
  TMemoryStream body(payload);
  TMemoryStream response;
  // After the server's 100 Continue the body goes out and the request ends with the final 200.
  ASSERT_TRUE(http.Post(ScriptedUrl("/echo"), &body, &response)) << http.ResultString;
  EXPECT_EQ(200, http.ResultCode);
  TEchoedRequest echo = ParseEcho(response.Bytes());
  EXPECT_EQ("100-continue", echo.Value("Expect"));
  EXPECT_TRUE(echo.Body == payload);
  EXPECT_EQ(L"", http.ResponseHeaders.GetValue(L"X-Interim"));

  THTTPSend refused;
  refused.ExpectContinue = true;
  refused.Timeout = 5000;
  TMemoryStream body2(payload);
  TMemoryStream response2;
  // The result is read from the fields instead. nginx answers 405 without a 100, so no body byte
  // is uploaded and nothing is written to the response stream. The engine's Expect line is left in
  // the caller's RequestHeaders.
  refused.Post(NginxUrl("/small.txt"), &body2, &response2);
  EXPECT_EQ(405, refused.ResultCode);
  EXPECT_EQ("100-continue", WideToAnsi(refused.RequestHeaders.GetValue(L"Expect")));
  EXPECT_EQ(0, refused.UploadSize);
  EXPECT_EQ(0, response2.Size());
  // The connection did not carry the announced body, so it is not kept.
  EXPECT_EQ(L"", refused.ConnectedHost);
}

TEST(HTTPSendRequest, OlderProtocolClosesTheConnection) {
  THTTPSend http;
  // A 1.0 request asks for "close", leaves KeepAlive false and keeps no connection open
  // afterwards.
  http.Protocol = L"1.0";
  TEchoedRequest echo = EchoOf(http, ScriptedUrl("/echo"));
  EXPECT_EQ("GET /echo HTTP/1.0", echo.RequestLine);
  EXPECT_EQ("close", echo.Value("Connection"));
  EXPECT_FALSE(http.KeepAlive);
  EXPECT_EQ(L"", http.ConnectedHost);
}

// Through a proxy the request line carries the absolute URL with an explicit port, even the
// default :80. The host keeps its case and IPv6 brackets, Host leaves out port 80, and the
// Proxy-Authorization from ProxyUser/ProxyPass is masked in RequestText.
TEST(HTTPSendRequest, ThroughAPlainProxyTheTargetIsAbsolute) {
  // The scripted server stands in for the proxy, so the request shows exactly as the proxy
  // would receive it.
  const struct {
    std::wstring url;
    std::string requestLine, host;
  } cases[] = {
      {L"http://example.invalid/echo?q=1", "GET http://example.invalid:80/echo?q=1 HTTP/1.1", "example.invalid"},
      {L"http://Example.invalid:8080/echo", "GET http://Example.invalid:8080/echo HTTP/1.1", "Example.invalid:8080"},
      {L"http://[::1]:81/echo", "GET http://[::1]:81/echo HTTP/1.1", "[::1]:81"},
  };
  for (const auto& c : cases) {
    THTTPSend http;
    http.ProxyHost = L"127.0.0.1";
    http.ProxyPort = AnsiToWide(Peers().Value("SCRIPTED_PORT"));
    http.ProxyUser = L"proxy-user";
    http.ProxyPass = L"proxy-pw";
    TEchoedRequest echo = EchoOf(http, c.url);
    EXPECT_EQ(c.requestLine, echo.RequestLine);
    EXPECT_EQ(c.host, echo.Value("Host"));
    EXPECT_EQ("Basic " + Base64Encode("proxy-user:proxy-pw"), echo.Value("Proxy-Authorization"));
    EXPECT_EQ(L"127.0.0.1", http.TargetHost);
    EXPECT_NE(std::string::npos, http.RequestText.find("\r\nProxy-Authorization: Basic ********\r\n"));
    EXPECT_EQ(std::string::npos, http.RequestText.find("proxy-pw"));
  }
}

// An unknown scheme ends with code 99, class 0, no OnRequest call and no connection. The scheme
// appears lowercased in the message, so "GOPHER" reads as "gopher".
TEST(HTTPSendRequest, UnknownSchemeFailsBeforeAnything) {
  THTTPSend http;
  int hooks = 0;
  http.OnRequest = [&](THTTPSend&) { ++hooks; };
  TMemoryStream response;
  EXPECT_FALSE(http.Get(L"ftp://127.0.0.1:" + AnsiToWide(Peers().Value("SCRIPTED_PORT")) + L"/echo", &response));
  EXPECT_EQ(99, http.ResultCode);
  EXPECT_EQ(0, http.ResultClass());
  EXPECT_EQ("ftp is unknown protocol.", http.ResultString);
  EXPECT_EQ(0, hooks);
  EXPECT_EQ(L"", http.ConnectedHost);
  EXPECT_FALSE(http.Get(L"GOPHER://h/", &response));
  EXPECT_EQ("gopher is unknown protocol.", http.ResultString);
}

TEST(HTTPSendRequest, NilStreamsAreRefused) {
  THTTPSend http;
  TMemoryStream stream;
  const struct {
    std::function<void()> call;
    std::wstring message;
  } cases[] = {
      {[&] { http.Get(ScriptedUrl("/echo"), nullptr); }, L"THTTPSend.Get: Response must not be nil !"},
      {[&] { http.Post(ScriptedUrl("/echo"), nullptr, &stream); }, L"THTTPSend.Post: Source must not be nil !"},
      {[&] { http.Post(ScriptedUrl("/echo"), &stream, nullptr); }, L"THTTPSend.Post: Response must not be nil !"},
  };
  // Only EHTTPSend is caught, so any other exception type escapes and fails the test.
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const EHTTPSend& e) {
      EXPECT_EQ(c.message, e.Message());
    }
  }
}

// A range spec without a dash raises an exception. The message carries the trimmed spec "100", and
// ResultCode reads 500 afterwards.
TEST(HTTPSendRequest, MalformedRangeRaises) {
  THTTPSend http;
  http.Ranges.push_back({L" 100 ", true});
  TMemoryStream response;
  try {
    http.Get(ScriptedUrl("/echo"), &response);
    FAIL() << "no exception";
  } catch (const EHTTPSend& e) {
    EXPECT_EQ(L"Out of Value - Range: 100", e.Message());
  }
  EXPECT_EQ(500, http.ResultCode);
}
