#include "archive/MHTMLMessage.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/ArchiveTexts.h"
#include "archive/tests/ArchiveTestSupport.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "net/cookies/CookieManager.h"
#include "net/http/HTTPSend.h"
#include "tests/peers/PeerConfig.h"

namespace {

const TPeerConfig& Peers() { return TPeerConfig::Get(); }

std::map<std::string, const TMHTMLPart*> ByLocation(const TMHTMLMessage& message) {
  std::map<std::string, const TMHTMLPart*> parts;
  for (const TMHTMLPart& part : message.Parts()) parts[part.Location] = &part;
  return parts;
}

std::wstring ReasonFor(const TMHTMLMessage& message, const std::wstring& url) {
  for (const TSkippedPart& skipped : message.Skipped())
    if (skipped.URL == url) return skipped.Reason;
  return L"(not left out)";
}

struct TSiteCase {
  const char* page;
  const char* contentType;
};

// The page as the archive stores it: as served, but a relative base written out absolute.
std::string StoredPage(const std::string& path, const std::string& root) {
  std::string page = Served(path);
  const std::string base = "<base href=\"../\">";
  size_t at = page.find(base);
  if (at != std::string::npos) page.replace(at, base.size(), "<base href=\"" + root + "\">");
  return page;
}

// Both variants of the Japanese page: every part once under its absolute URL, as served; the
// page first with its character set (from the header, or from the markup where only it has
// one); the missing image left out with its status; nothing from comments, scripts or links.
TEST(MHTMLMessage, SiteArchivesEveryPartOnce) {
  const TSiteCase cases[] = {{"sjis.html", "text/html; charset=Shift_JIS"},
                             {"utf8/index.html", "text/html; charset=utf-8"}};
  const char* const partPaths[] = {"css/main.css", "css/more.css", "js/app.js",     "frame.html",
                                   "img/red.png",  "img/blue.png", "img/green.png", "img/yellow.png",
                                   "img/purple.png", "img/icon.png"};
  for (const TSiteCase& c : cases) {
    SCOPED_TRACE(c.page);
    TMHTMLMessage message;
    message.CreateMHTMLBody(SiteUrl(c.page));
    ASSERT_FALSE(message.Parts().empty());
    const TMHTMLPart& page = message.Parts()[0];
    EXPECT_EQ(page.Location, WideToUtf8(SiteUrl(c.page)));
    EXPECT_EQ(page.ContentType, c.contentType);
    EXPECT_EQ(page.Bytes, StoredPage(c.page, WideToUtf8(SiteUrl(""))));

    auto parts = ByLocation(message);
    EXPECT_EQ(parts.size(), message.Parts().size()) << "a part came twice";
    EXPECT_EQ(message.Parts().size(), 1 + std::size(partPaths));
    for (const char* path : partPaths) {
      auto found = parts.find(WideToUtf8(SiteUrl(path)));
      ASSERT_NE(found, parts.end()) << path;
      EXPECT_EQ(found->second->Bytes, Served(path)) << path;
    }
    EXPECT_EQ(parts[WideToUtf8(SiteUrl("css/main.css"))]->ContentType, "text/css");
    EXPECT_EQ(parts[WideToUtf8(SiteUrl("img/red.png"))]->ContentType, "image/png");
    EXPECT_EQ(message.Skipped().size(), 1u);
    EXPECT_EQ(ReasonFor(message, SiteUrl("img/missing.png")).substr(0, 4), L"404 ");
  }
}

// The same site over HTTPS (the engine verifies the test CA's certificate), and gzip-encoded
// (nginx's /gzip/ location compresses whatever the request accepts gzip for): the parts are
// the files as they are on disk.
TEST(MHTMLMessage, HttpsAndGzipBodiesArchiveAsServed) {
  const std::string roots[] = {"https://127.0.0.1:" + Peers().Value("HTTPS_PORT") + "/archive-site/",
                               "http://127.0.0.1:" + Peers().Value("HTTP_PORT") + "/gzip/archive-site/"};
  for (const std::string& root : roots) {
    SCOPED_TRACE(root);
    TMHTMLMessage message;
    message.CreateMHTMLBody(AnsiToWide(root + "utf8/index.html"));
    auto parts = ByLocation(message);
    ASSERT_FALSE(message.Parts().empty());
    EXPECT_EQ(message.Parts()[0].Bytes, StoredPage("utf8/index.html", root));
    for (const char* path : {"css/main.css", "css/more.css", "frame.html", "img/purple.png"}) {
      auto found = parts.find(root + path);
      ASSERT_NE(found, parts.end()) << path;
      EXPECT_EQ(found->second->Bytes, Served(path)) << path;
    }
    EXPECT_EQ(message.Parts().size(), 11u);
  }
}

// A page that redirects is stored under the URL it came from at last, and its references
// (here through a base of "../") resolve against that URL, as in the browser.
TEST(MHTMLMessage, RedirectedPageResolvesAgainstItsFinalURL) {
  TMHTMLMessage message;
  message.CreateMHTMLBody(SiteUrl("moved"));
  ASSERT_FALSE(message.Parts().empty());
  EXPECT_EQ(message.Parts()[0].Location, WideToUtf8(SiteUrl("utf8/index.html")));
  EXPECT_EQ(message.Parts().size(), 11u);
  EXPECT_EQ(ByLocation(message).count(WideToUtf8(SiteUrl("css/main.css"))), 1u);
}

struct TFailureCase {
  const char* name;
  std::wstring url;
  std::wstring messageStart;
  int64_t maxBytes = TArchiveLimits().MaxBytes;
};

// The page failing is the failure, with a text that says why; no body is left to get.
TEST(MHTMLMessage, PageFailureRaisesWithTheReason) {
  const TFailureCase cases[] = {
      {"not found", SiteUrl("no-such-page.html"), std::wstring(archive_text::PageFailed) + L"404 "},
      {"refused", L"http://127.0.0.1:1/page.html", archive_text::PageFailed},
      {"certificate from an unknown CA",
       AnsiToWide("https://127.0.0.1:" + Peers().Value("HTTPS_UNTRUSTED_PORT") + "/archive-site/sjis.html"),
       archive_text::PageFailed},
      {"not a web URL", L"ftp://127.0.0.1/page.html", archive_text::NotWebURL},
      {"local file", L"file:///C:/windows/win.ini", archive_text::NotWebURL},
      {"page beyond the byte limit", SiteUrl("sjis.html"), archive_text::PageFailed, 100},
  };
  for (const TFailureCase& c : cases) {
    TMHTMLMessage message;
    message.Limits.MaxBytes = c.maxBytes;
    try {
      message.CreateMHTMLBody(c.url);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const EMHTMLMessage& e) {
      EXPECT_EQ(e.Message().substr(0, c.messageStart.size()), c.messageStart) << c.name << ": " << e.what();
      if (c.maxBytes < 1000) {
        EXPECT_NE(e.Message().find(archive_text::ByteLimit), std::wstring::npos) << e.what();
      }
    }
    EXPECT_THROW(message.GetStream(), EMHTMLMessage) << c.name;
  }
}

// The creator's engine settings go with every request: its user agent, its proxy, the cookies
// of its store; a part's Referer is the page that refers to it.
TEST(MHTMLMessage, RequestsUseTheEnginesSettings) {
  TCookieManager cookies;
  {
    THTTPSend other;  // another request of the program put a cookie in the shared store
    other.CookieManager = &cookies;
    TMemoryStream ignored;
    ASSERT_TRUE(other.Get(ScriptedResponse("Set-Cookie: first=1; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/", "ok"),
                          &ignored));
  }
  auto engine = std::make_unique<THTTPSend>();
  engine->CookieManager = &cookies;
  engine->UserAgent = "QuarrowArchiveTest/1.0";
  engine->ProxyHost = L"127.0.0.1";
  engine->ProxyPort = AnsiToWide(Peers().Value("PROXY_PORT"));
  engine->RequestHeaders.Add(L"Referer: http://referer.invalid/");
  TMHTMLMessage message(std::move(engine));

  std::string token = "part-" + std::to_string(GetTickCount64());
  std::wstring page = ScriptedPage("<img src=\"/echo?" + token + "\">");
  message.CreateMHTMLBody(page);
  ASSERT_EQ(message.Parts().size(), 2u);
  const std::string& request = message.Parts()[1].Bytes;  // the part's request as the server got it
  EXPECT_NE(request.find("GET /echo?" + token + " HTTP/1.1\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("User-Agent: QuarrowArchiveTest/1.0\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("Cookie: first=1"), std::string::npos) << request;
  EXPECT_NE(request.find("Accept-Encoding: gzip\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("Referer: " + WideToUtf8(page) + "\r\n"), std::string::npos) << request;
  EXPECT_EQ(request.find("referer.invalid"), std::string::npos) << request;
  std::string proxyLog = ReadPeerFile(Peers().WindowsPath("RUN_DIR") + L"\\proxy.log");
  EXPECT_NE(proxyLog.find("/echo?" + token), std::string::npos) << "the part did not go through the proxy";
  // The given lines are the engine's again afterwards.
  EXPECT_EQ(message.Engine().RequestHeaders.GetValue(L"Referer"), L"http://referer.invalid/");
}

// A part that does not come in time is left out and the rest is archived.
TEST(MHTMLMessage, PartThatStallsIsLeftOut) {
  TMHTMLMessage message;
  message.Limits.PartTimeoutMs = 1500;
  std::wstring stall = AnsiToWide(ScriptedBase() + "/stall");
  message.CreateMHTMLBody(ScriptedPage("<img src=\"/stall\"><img src=\"" + WideToUtf8(SiteUrl("img/red.png")) + "\">"));
  ASSERT_EQ(message.Parts().size(), 2u);
  EXPECT_EQ(message.Parts()[1].Location, WideToUtf8(SiteUrl("img/red.png")));
  EXPECT_EQ(ReasonFor(message, stall), archive_text::TimedOut);
}

// A stop before or during the fetches leaves the parts out; the page is archived all the same.
TEST(MHTMLMessage, StopLeavesPartsOutButNotThePage) {
  TMHTMLMessage message;
  message.StopFetching();
  message.CreateMHTMLBody(SiteUrl("sjis.html"));
  ASSERT_EQ(message.Parts().size(), 1u);
  EXPECT_EQ(message.Parts()[0].Bytes, Served("sjis.html"));
  EXPECT_EQ(ReasonFor(message, SiteUrl("img/red.png")), archive_text::Stopped);
}

// The bounds: a page that refers to itself is one part; 10,000 references stop at the part
// limit; a 100 MB image (announced or not) stops at the byte limit; an archive comes every time.
TEST(MHTMLMessage, BoundsHoldAndTheArchiveIsStillMade) {
  {
    TMHTMLMessage message;
    message.CreateMHTMLBody(SiteUrl("bounds/self.html"));
    EXPECT_EQ(message.Parts().size(), 1u);
    EXPECT_TRUE(message.Skipped().empty());
  }
  {
    TMHTMLMessage message;
    message.CreateMHTMLBody(SiteUrl("bounds/many.html"));
    EXPECT_EQ(message.Parts().size(), 500u);
    EXPECT_EQ(message.Skipped().size(), 10000u - 499u);
    EXPECT_EQ(ReasonFor(message, SiteUrl("img/red.png?n=9999")), archive_text::PartLimit);
    EXPECT_GT(message.GetStream()->Size(), 0);
  }
  {
    TMHTMLMessage message;
    message.Limits.MaxBytes = 8 * 1024 * 1024;
    message.CreateMHTMLBody(SiteUrl("bounds/huge.html"));
    ASSERT_EQ(message.Parts().size(), 2u);
    EXPECT_EQ(message.Parts()[1].Bytes, Served("img/blue.png"));
    EXPECT_NE(ReasonFor(message, SiteUrl("bounds/huge.bin")).find(archive_text::ByteLimit), std::wstring::npos);
    EXPECT_GT(message.GetStream()->Size(), 0);
  }
  {
    TMHTMLMessage message;
    message.Limits.MaxBytes = 8 * 1024 * 1024;
    std::wstring chunked = AnsiToWide(ScriptedBase() + "/chunked?sizes=1000000,0");  // 16 MiB, no length
    message.CreateMHTMLBody(ScriptedPage("<img src=\"/chunked?sizes=1000000,0\"><img src=\"" +
                                         WideToUtf8(SiteUrl("img/blue.png")) + "\">"));
    ASSERT_EQ(message.Parts().size(), 2u);
    EXPECT_NE(ReasonFor(message, chunked).find(archive_text::ByteLimit), std::wstring::npos);
  }
  {
    // Redirects: a chain longer than the budget, and one that leaves the web.
    TMHTMLMessage message;
    message.CreateMHTMLBody(ScriptedPage("<img src=\"/hop/a?left=20\"><img src=\"/hop/b?code=302&amp;to=ftp://127.0.0.1/x\">"
                                         "<img src=\"/hop/c?left=3\">"));
    EXPECT_EQ(ReasonFor(message, AnsiToWide(ScriptedBase() + "/hop/a?left=20")), archive_text::TooManyRedirects);
    EXPECT_EQ(ReasonFor(message, AnsiToWide(ScriptedBase() + "/hop/b?code=302&to=ftp://127.0.0.1/x")),
              archive_text::BadRedirect);
    ASSERT_EQ(message.Parts().size(), 2u);  // the short chain ends in a part under its first URL
    EXPECT_EQ(message.Parts()[1].Location, ScriptedBase() + "/hop/c?left=3");
  }
}

}  // namespace
