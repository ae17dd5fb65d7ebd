// What the engine makes of responses: sizes and positions, byte ranges written where they
// belong, the stream handed over by OnGetStream with the suggested file name, gzip bodies,
// chunked bodies, answers whose body nobody wants, and Set-Cookie lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/FileStream.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "net/cookies/CookieManager.h"
#include "net/http/HTTPSend.h"
#include "net/http/tests/HttpTestSupport.h"
#include "net/transfer/TransferResult.h"
#include "tests/support/TempFolder.h"

TEST(HTTPSendResponse, WholeFileWithItsSizes) {
  const std::string big = DocumentBytes("big.bin");
  THTTPSend http;
  TMemoryStream response;
  ASSERT_TRUE(http.Get(NginxUrl("/big.bin"), &response)) << http.ResultString;
  EXPECT_EQ(200, http.ResultCode);
  EXPECT_EQ(2, http.ResultClass());
  EXPECT_EQ(0, http.ResultDetail());
  EXPECT_EQ("OK", http.ResultString);
  EXPECT_EQ(static_cast<int64_t>(big.size()), http.ContentLength);
  EXPECT_EQ(static_cast<int64_t>(big.size()), http.TotalSize);
  EXPECT_EQ(1, http.TransferMode);
  EXPECT_EQ(L"application/octet-stream", http.MimeType);
  EXPECT_FALSE(http.Decompressing);
  EXPECT_TRUE(response.Bytes() == big);
}

TEST(HTTPSendResponse, LengthAndRangeFields) {
  const struct {
    std::wstring url;
    std::wstring range;  // asked for
    int code;
    int64_t contentLength, totalSize, received;
  } cases[] = {
      {RespondUrl("206 Partial Content", {"Content-Range: bytes 100-199/1000"}, "&len=100"), L"100-199", 206, 100, 1000, 100},
      {RespondUrl("200 OK", {}, "&len=1234&cl=1234%3B"), L"", 200, 1234, 1234, 1234},
      {RespondUrl("206 Partial Content", {"Content-Range: bytes 4294967296-4294967305/5368709120"}, "&len=10"),
       L"4294967296-4294967305", 206, 10, 5368709120LL, 10},
      {RespondUrl("206 Partial Content", {"Content-Range: bytes 100-199/*"}, "&len=100"), L"100-", 206, 100, -1, 100},
      {RespondUrl("200 OK", {}, "&len=0"), L"", 200, 0, 0, 0},
  };
  for (const auto& c : cases) {
    THTTPSend http;
    if (!c.range.empty()) http.Ranges.push_back({c.range, false});
    TMemoryStream response;
    EXPECT_TRUE(http.Get(c.url, &response)) << http.ResultString;
    EXPECT_EQ(c.code, http.ResultCode);
    EXPECT_EQ(c.contentLength, http.ContentLength);
    EXPECT_EQ(c.totalSize, http.TotalSize);
    EXPECT_EQ(c.received, response.Size());
    EXPECT_TRUE(response.Bytes() == PatternBytes(static_cast<size_t>(c.received)));
  }
}

TEST(HTTPSendResponse, RangesLandByteExact) {
  const std::string big = DocumentBytes("big.bin");
  const struct {
    const char* name;
    std::string existing;  // the file before the request
    std::vector<THTTPRange> ranges;
    std::wstring protocol = L"1.1";
  } cases[] = {
      // Two ranges in one call, the second positioned at its first byte.
      {"two ranges", "", {{L"0-1048575", false}, {L"1048576-", true}}},
      // HTTP/1.0 closes after each answer: the second range needs a connection of its own.
      {"two ranges, HTTP/1.0", "", {{L"0-99999", false}, {L"100000-", true}}, L"1.0"},
      // A resume: the part already there stays, the damaged tail is overwritten.
      {"resume", big.substr(0, 1000000) + std::string(5000, '#'), {{L"1000000-", true}}},
      // Positioning never moves beyond the end of what the file holds: this one appends.
      {"append", big.substr(0, 3000), {{L"3000-", true}}},
  };
  for (const auto& c : cases) {
    TTempFolder folder;
    std::wstring path = folder.File(L"target.bin");
    WriteBytes(path, c.existing);
    {
      TFileStream file(path, TFileMode::OpenReadWrite);
      file.Seek(0, TSeekOrigin::End);
      THTTPSend http;
      http.Ranges = c.ranges;
      http.Protocol = c.protocol;
      int requests = 0;
      http.OnRequest = [&](THTTPSend&) { ++requests; };
      ASSERT_TRUE(http.Get(NginxUrl("/big.bin"), &file)) << c.name << ": " << http.ResultString;
      EXPECT_EQ(206, http.ResultCode) << c.name;
      EXPECT_EQ(static_cast<int64_t>(big.size()), http.TotalSize) << c.name;
      EXPECT_EQ(static_cast<int>(c.ranges.size()), requests) << c.name;
      EXPECT_EQ(L"bytes=" + c.ranges.back().Text, http.RequestHeaders.GetValue(L"Range")) << c.name;
    }
    EXPECT_TRUE(ReadBytes(path) == big) << c.name;
  }
}

// A partial answer lands only where it was asked for: anything else leaves a resumed file
// exactly as it was, and the stream provider is not even asked.
TEST(HTTPSendResponse, PartialAnswerMustBeTheRangeAsked) {
  const std::string have = PatternBytes(1000);  // the first 1000 bytes of a 2000-byte resource
  const std::string rest = PatternBytes(2000).substr(1000);
  const std::string cr = "Content-Range: ";
  const struct {
    const char* what;
    std::vector<std::string> headers;
    std::string tail;  // the body
    int64_t knownTotal;
    bool accepted;
    int64_t totalSize;
  } cases[] = {
      {"the range asked", {cr + "bytes 1000-1999/2000"}, "&body=" + rest, 2000, true, 2000},
      {"total unknown to the server", {cr + "bytes 1000-1999/*"}, "&body=" + rest, 2000, true, -1},
      {"another first byte", {cr + "bytes 0-999/2000"}, "&len=1000", 2000, false, -1},
      {"another first byte, total unknown", {cr + "bytes 900-1999/2000"}, "&len=1100", -1, false, -1},
      {"another total", {cr + "bytes 1000-2999/3000"}, "&len=2000", 2000, false, -1},
      {"last byte beyond the total", {cr + "bytes 1000-2000/2000"}, "&len=1001", -1, false, -1},
      {"an open range answered short of the end", {cr + "bytes 1000-1499/2000"}, "&len=500", -1, false, -1},
      {"last byte before the first", {cr + "bytes 1000-999/2000"}, "&len=10", -1, false, -1},
      {"length unlike the range", {cr + "bytes 1000-1999/2000"}, "&len=500", -1, false, -1},
      {"no Content-Range", {}, "&len=1000", -1, false, -1},
      {"unreadable Content-Range", {cr + "bytes 1000-abc/2000"}, "&len=1000", -1, false, -1},
      {"another unit", {cr + "items 1000-1999/2000"}, "&len=1000", -1, false, -1},
      {"several ranges", {"Content-Type: multipart/byteranges; boundary=x"}, "&len=1000", -1, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool given : {true, false}) {  // the stream given at once, or asked for
      TTempFolder folder;
      std::wstring path = folder.File(L"part.bin");
      WriteBytes(path, have);
      THTTPSend http;
      THTTPRange range{L"1000-", true};
      range.KnownTotal = c.knownTotal;
      http.Ranges.push_back(range);
      int asked = 0;
      {
        TFileStream file(path, TFileMode::OpenReadWrite);
        file.Seek(0, TSeekOrigin::End);
        http.OnGetStream = [&](THTTPSend&, const std::string&, TStream*& stream) {
          ++asked;
          stream = &file;
        };
        bool complete = http.Get(RespondUrl("206 Partial Content", c.headers, c.tail), given ? &file : nullptr);
        EXPECT_EQ(c.accepted, complete) << http.ResultString;
      }
      EXPECT_EQ(!given && c.accepted ? 1 : 0, asked);
      if (c.accepted) {
        EXPECT_EQ(206, http.ResultCode);
        EXPECT_EQ(c.totalSize, http.TotalSize);
        EXPECT_TRUE(ReadBytes(path) == have + rest);
      } else {
        EXPECT_EQ(transfer_result::RangeMismatch, http.ResultCode);
        EXPECT_EQ(TResultAction::Fail, ClassifyHttpResult(http.ResultCode, http.AbortRequested));
        EXPECT_NE(std::string::npos, http.ResultString.find("Content-Range")) << http.ResultString;
        EXPECT_EQ(-1, http.TotalSize);
        EXPECT_TRUE(ReadBytes(path) == have) << "the partial file changed";
        EXPECT_EQ(L"", http.ConnectedHost);
      }
    }
  }
  // A partial answer to a request that asked for no range has no place to go.
  THTTPSend unasked;
  TMemoryStream response;
  EXPECT_FALSE(unasked.Get(RespondUrl("206 Partial Content", {cr + "bytes 0-9/100"}, "&len=10"), &response));
  EXPECT_EQ(transfer_result::RangeMismatch, unasked.ResultCode);
  EXPECT_EQ(0, response.Size());
}

// A resource that became shorter than the partial file: the answer that reaches its end leaves
// nothing of the old file behind it.
TEST(HTTPSendResponse, ResumeOfAShrunkResourceEndsAtItsEnd) {
  const std::string now = PatternBytes(1200);  // the resource today
  TTempFolder folder;
  std::wstring path = folder.File(L"part.bin");
  WriteBytes(path, now.substr(0, 1000) + std::string(500, '#'));  // yesterday's longer partial
  THTTPSend http;
  http.Ranges.push_back({L"1000-", true});
  {
    TFileStream file(path, TFileMode::OpenReadWrite);
    file.Seek(0, TSeekOrigin::End);
    ASSERT_TRUE(http.Get(RespondUrl("206 Partial Content", {"Content-Range: bytes 1000-1199/1200"},
                                    "&body=" + now.substr(1000)),
                         &file))
        << http.ResultString;
  }
  EXPECT_EQ(1200, http.TotalSize);
  EXPECT_TRUE(ReadBytes(path) == now) << ReadBytes(path).size() << " bytes";
}

// Without preallocation the target grows with the body only: a file cut off by a crash shows
// by its size how much arrived.
TEST(HTTPSendResponse, TargetGrowsWithTheBodyWhenNotPreallocated) {
  const std::string big = DocumentBytes("big.bin");
  TTempFolder folder;
  std::wstring path = folder.File(L"target.bin");
  THTTPSend http;
  http.PreallocateTarget = false;
  int64_t sizeAtBegin = -1;
  {
    TFileStream file(path, TFileMode::Create);
    http.OnBodyBegin = [&](THTTPSend&) { sizeAtBegin = file.Size(); };
    ASSERT_TRUE(http.Get(NginxUrl("/big.bin"), &file)) << http.ResultString;
  }
  EXPECT_EQ(0, sizeAtBegin);
  EXPECT_TRUE(ReadBytes(path) == big);
}

// A server that ignores the Range of a resumed request sends the whole resource: it replaces the
// partial file completely, however the body is framed and however much longer the old file was.
TEST(HTTPSendResponse, WholeAnswerToAResumeReplacesTheFile) {
  const std::string old(5000, '#');
  const struct {
    const char* what;
    std::wstring url;
    std::string body;
  } cases[] = {
      {"with a length", ScriptedUrl("/ok?len=100"), PatternBytes(100)},
      {"chunked", ScriptedUrl("/chunked?sizes=1a,0"), std::string(26, 'a')},
      {"until the server closes", RespondUrl("200 OK", {}, "&len=300&nocl=1&close=1"), PatternBytes(300)},
      {"empty", ScriptedUrl("/ok?len=0"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    std::wstring path = folder.File(L"part.bin");
    WriteBytes(path, old);
    THTTPSend http;
    http.Ranges.push_back({L"5000-", true});
    {
      TFileStream file(path, TFileMode::OpenReadWrite);
      file.Seek(0, TSeekOrigin::End);
      EXPECT_TRUE(http.Get(c.url, &file)) << http.ResultString;
      EXPECT_EQ(static_cast<int64_t>(c.body.size()), file.Position());
    }
    EXPECT_EQ(200, http.ResultCode);
    EXPECT_TRUE(ReadBytes(path) == c.body) << ReadBytes(path).size() << " bytes";
  }
}

TEST(HTTPSendResponse, A200AnswerToARangeStartsAtZero) {
  // The scripted server ignores ranges: the whole body replaces what the file held.
  TMemoryStream response(std::string(50, '#'));
  response.Seek(0, TSeekOrigin::End);
  THTTPSend http;
  http.Ranges.push_back({L"50-", true});
  ASSERT_TRUE(http.Get(ScriptedUrl("/ok?len=80"), &response));
  EXPECT_EQ(200, http.ResultCode);
  EXPECT_EQ(80, http.TotalSize);
  EXPECT_TRUE(response.Bytes() == PatternBytes(80));
}

TEST(HTTPSendResponse, HooksInTheirOrderWithTheSuggestedName) {
  const struct {
    std::string path;
    std::string fileName;
  } cases[] = {
      {"/disposition", "suggested name.txt"},
      {"/small.txt", ""},
  };
  for (const auto& c : cases) {
    THTTPSend http;
    std::vector<std::string> calls;
    TMemoryStream target;
    http.OnRequest = [&](THTTPSend&) { calls.push_back("request"); };
    http.OnHeaders = [&](THTTPSend& sender) {
      calls.push_back("headers " + std::to_string(sender.ResultCode));
    };
    http.OnGetStream = [&](THTTPSend&, const std::string& fileName, TStream*& stream) {
      calls.push_back("stream " + fileName);
      stream = &target;
    };
    http.OnBodyBegin = [&](THTTPSend&) { calls.push_back("begin"); };
    http.OnBodyDone = [&](THTTPSend& sender) {
      calls.push_back("done " + std::to_string(sender.Socket().IsConnected()));
    };
    ASSERT_TRUE(http.Get(NginxUrl(c.path), nullptr)) << http.ResultString;
    EXPECT_EQ((std::vector<std::string>{"request", "headers 200", "stream " + c.fileName, "begin", "done 1"}),
              calls);
    EXPECT_TRUE(target.Bytes() == DocumentBytes("small.txt"));
  }
}

TEST(HTTPSendResponse, ServerNamesAreCutToTheirLastElement) {
  const struct {
    std::string disposition;
    std::string fileName;
  } cases[] = {
      {"attachment; filename=\"../../Windows/win.ini\"", "win.ini"},
      {"attachment; filename=..\\..\\evil.exe", "evil.exe"},
      {"attachment; filename=\"..\"", ""},
      // In the system's code page; the second byte of 表 is the code of "\\".
      {"attachment; filename=\"" + WideToAnsi(L"資料/表示.txt") + "\"", WideToAnsi(L"表示.txt")},
  };
  for (const auto& c : cases) {
    THTTPSend http;
    std::string seen = "not called";
    TMemoryStream target;
    http.OnGetStream = [&](THTTPSend&, const std::string& fileName, TStream*& stream) {
      seen = fileName;
      stream = &target;
    };
    ASSERT_TRUE(http.Get(RespondUrl("200 OK", {"Content-Disposition: " + c.disposition}, "&len=5"), nullptr));
    EXPECT_EQ(c.fileName, seen) << c.disposition;
  }
}

TEST(HTTPSendResponse, NoStreamMeansUserAbort) {
  const struct {
    int handlerCode;  // 0: the handler leaves the result alone
    std::string handlerText;
    int code;
    std::string text;
  } cases[] = {
      {0, "", 1, "User Abort"},
      {11, "cannot open the file", 11, "cannot open the file"},
  };
  for (const auto& c : cases) {
    THTTPSend http;
    bool began = false;
    http.OnBodyBegin = [&](THTTPSend&) { began = true; };
    http.OnGetStream = [&](THTTPSend& sender, const std::string&, TStream*& stream) {
      stream = nullptr;
      if (c.handlerCode) {
        sender.ResultCode = c.handlerCode;
        sender.ResultString = c.handlerText;
      }
    };
    EXPECT_FALSE(http.Get(NginxUrl("/big.bin"), nullptr));
    EXPECT_EQ(c.code, http.ResultCode);
    EXPECT_EQ(c.text, http.ResultString);
    EXPECT_FALSE(began);
    // The unread body must not meet the next request.
    EXPECT_EQ(L"", http.ConnectedHost);
  }
}

TEST(HTTPSendResponse, ErrorAnswersAreReadAndThrownAway) {
  THTTPSend http;
  bool asked = false;
  bool began = false;
  http.OnGetStream = [&](THTTPSend&, const std::string&, TStream*&) { asked = true; };
  http.OnBodyBegin = [&](THTTPSend&) { began = true; };
  TMemoryStream response;
  http.Get(NginxUrl("/not-found-body"), &response);
  EXPECT_EQ(404, http.ResultCode);
  EXPECT_EQ(4, http.ResultClass());
  EXPECT_EQ(4, http.ResultDetail());
  EXPECT_EQ("Not Found", http.ResultString);
  EXPECT_EQ(0, response.Size());
  EXPECT_FALSE(asked);
  EXPECT_FALSE(began);
  // The body left the connection, so the next request goes over the same one.
  EXPECT_EQ(L"127.0.0.1", http.ConnectedHost);
  ASSERT_TRUE(http.Get(NginxUrl("/small.txt"), &response));
  EXPECT_TRUE(response.Bytes() == DocumentBytes("small.txt"));

  // Answers that never carry a body end at their header block, whatever their length says.
  THTTPSend notModified;
  notModified.Timeout = 3000;
  TMemoryStream none;
  EXPECT_FALSE(notModified.Get(RespondUrl("304 Not Modified", {}, "&cl=100"), &none));
  EXPECT_EQ(304, notModified.ResultCode);
  EXPECT_EQ(100, notModified.ContentLength);
}

TEST(HTTPSendResponse, ChunkedBodies) {
  const struct {
    std::string sizes;
    std::string body;
  } cases[] = {
      {"1a,0", std::string(26, 'a')},
      {"1,2,3,0", "abbccc"},
      {"10000,0", std::string(65536, 'a')},
  };
  for (const auto& c : cases) {
    THTTPSend http;
    TMemoryStream response;
    ASSERT_TRUE(http.Get(ScriptedUrl("/chunked?sizes=" + c.sizes), &response)) << http.ResultString;
    EXPECT_EQ(2, http.TransferMode);
    EXPECT_EQ(-1, http.ContentLength);
    EXPECT_EQ(-1, http.TotalSize);
    EXPECT_TRUE(response.Bytes() == c.body) << c.sizes;
  }
}

TEST(HTTPSendResponse, GzipBodiesAreDecoded) {
  const std::string text = DocumentBytes("text.txt");
  WriteDocument("text.txt.gz", GzipBytes(text));
  const struct {
    std::wstring url;
    std::wstring acceptEncoding;  // the caller's line, or ""
    int transferMode;
  } cases[] = {
      {NginxUrl("/gzip/text.txt"), L"Accept-Encoding: gzip", 2},  // nginx encodes: chunked
      {NginxUrl("/encoded/text.txt.gz"), L"", 1},                // stored gzip with its length
  };
  for (const auto& c : cases) {
    TTempFolder folder;
    std::wstring path = folder.File(L"decoded.txt");
    bool decodingAtBegin = false;
    {
      TFileStream file(path, TFileMode::Create);
      THTTPSend http;
      if (!c.acceptEncoding.empty()) http.RequestHeaders.Add(c.acceptEncoding);
      http.OnBodyBegin = [&](THTTPSend& sender) { decodingAtBegin = sender.Decompressing; };
      ASSERT_TRUE(http.Get(c.url, &file)) << http.ResultCode << " " << http.ResultString;
      EXPECT_EQ(L"gzip", http.ResponseHeaders.GetValue(L"Content-Encoding"));
      EXPECT_EQ(c.transferMode, http.TransferMode);
      EXPECT_TRUE(http.Decompressing);
    }
    EXPECT_TRUE(decodingAtBegin);
    EXPECT_TRUE(ReadBytes(path) == text);
  }
}

TEST(HTTPSendResponse, SetCookieLinesAreStored) {
  const std::string setCookie = "Set-Cookie: sid=abc123; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/";
  const std::string second = "Set-Cookie: lang=ja; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/";
  const struct {
    bool processCookies;
    bool head;
    bool stored;
  } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  for (const auto& c : cases) {
    TCookieManager cookies;
    THTTPSend http;
    http.CookieManager = &cookies;
    http.ProcessCookies = c.processCookies;
    TMemoryStream response;
    std::wstring url = RespondUrl("200 OK", {setCookie, second}, "&body=ok");
    if (c.head)
      http.Head(url);
    else
      ASSERT_TRUE(http.Get(url, &response));
    size_t setCookieLines = 0;
    for (size_t i = 0; i < http.ResponseHeaders.Count(); ++i)
      setCookieLines += http.ResponseHeaders.Record(i).Name == L"Set-Cookie";
    EXPECT_EQ(2u, setCookieLines);
    EXPECT_EQ(c.stored ? L"Cookie: lang=ja; sid=abc123;" : L"",
              CookieHeaderFor(ScriptedUrl("/echo"), cookies));
    THTTPSend next;
    next.CookieManager = &cookies;
    TMemoryStream echoed;
    ASSERT_TRUE(next.Get(ScriptedUrl("/echo"), &echoed));
    TEchoedRequest echo = ParseEcho(echoed.Bytes());
    EXPECT_EQ(c.stored ? 1u : 0u, echo.CountOf("Cookie"));
    if (c.stored) {
      EXPECT_EQ("lang=ja; sid=abc123;", echo.Value("Cookie"));
      // The line sits where the engine puts it: after User-Agent, before Host.
      EXPECT_EQ((std::vector<std::string>{"User-Agent", "Cookie", "Host", "Connection", "Referer"}), echo.Names());
    }
  }
}

TEST(HTTPSendResponse, HeadReadsHeadersOnly) {
  THTTPSend http;
  bool asked = false;
  http.OnGetStream = [&](THTTPSend&, const std::string&, TStream*&) { asked = true; };
  EXPECT_FALSE(http.Head(NginxUrl("/big.bin")));  // no body was read
  EXPECT_EQ(200, http.ResultCode);
  EXPECT_EQ(std::to_wstring(DocumentBytes("big.bin").size()), http.ResponseHeaders.GetValue(L"Content-Length"));
  EXPECT_EQ(0, http.ContentLength);
  EXPECT_EQ(-1, http.TotalSize);
  EXPECT_FALSE(asked);
  EXPECT_EQ(0u, http.RequestText.find("HEAD /big.bin HTTP/1.1\r\n"));
  // Nothing follows a HEAD answer: the connection serves the next request.
  EXPECT_EQ(L"127.0.0.1", http.ConnectedHost);
  TMemoryStream response;
  ASSERT_TRUE(http.Get(NginxUrl("/small.txt"), &response));
  EXPECT_TRUE(response.Bytes() == DocumentBytes("small.txt"));
}
