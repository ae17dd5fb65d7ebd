// Peers that misbehave: bodies that end early, resets, stalls, broken header blocks, chunk sizes
// and lengths that cannot be read, damaged gzip bodies, streams that refuse the data, and an
// Abort from another thread at any moment. Each must end the request with the result that says
// what happened, never hang, and never leave preallocated zeros in the target.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/FileStream.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "net/gzip/GzipDecompressStream.h"
#include "net/http/HTTPSend.h"
#include "net/http/tests/HttpTestSupport.h"
#include "net/socket/SocketErrorText.h"
#include "net/transfer/TransferResult.h"
#include "tests/support/TempFolder.h"

namespace {

using TClock = std::chrono::steady_clock;

int64_t MillisecondsSince(TClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
}

std::string SocketText(int code) { return WideToAnsi(SocketErrorText(code)); }

// A memory stream that takes `limit` bytes and then refuses to write, like a full disk.
class TLimitedStream : public TMemoryStream {
public:
  explicit TLimitedStream(size_t limit) : limit_(limit) {}
  size_t Write(const void* buffer, size_t count) override {
    if (Position() >= static_cast<int64_t>(limit_)) return 0;
    return TMemoryStream::Write(buffer, std::min(count, limit_ - static_cast<size_t>(Position())));
  }

private:
  size_t limit_;
};

// A stream without a size of its own to change (a pipe, a socket): preallocation must fail.
class TAppendOnlyStream : public TStream {
public:
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    bytes.append(static_cast<const char*>(buffer), count);
    return count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(bytes.size()); }
  std::string bytes;
};

}  // namespace

TEST(HTTPSendFault, ShortBodyCutsThePreallocatedFileBack) {
  const struct {
    std::string path;
    int timeout;
    std::vector<int> codes;  // any of these
    bool allArrive;          // a reset may overtake bytes not yet read
  } cases[] = {
      {"/close-early?len=100000&send=30000", 10000, {WSAECONNRESET}, true},
      {"/reset?len=100000&send=30000", 10000, {WSAECONNRESET, WSAECONNABORTED}, false},
      {"/stall-body?len=100000&send=30000", 700, {WSAETIMEDOUT}, true},
  };
  for (const auto& c : cases) {
    TTempFolder folder;
    std::wstring path = folder.File(L"part.bin");
    int64_t sizeAtBegin = -1;
    auto start = TClock::now();
    THTTPSend http;
    http.Timeout = c.timeout;
    {
      TFileStream file(path, TFileMode::Create);
      http.OnBodyBegin = [&](THTTPSend&) { sizeAtBegin = file.Size(); };
      EXPECT_FALSE(http.Get(ScriptedUrl(c.path), &file)) << c.path;
    }
    EXPECT_LT(MillisecondsSince(start), c.timeout + 3000) << c.path;
    EXPECT_EQ(100000, sizeAtBegin) << c.path << ": preallocated before the body";
    EXPECT_NE(c.codes.end(), std::find(c.codes.begin(), c.codes.end(), http.ResultCode)) << c.path << ": " << http.ResultCode;
    EXPECT_EQ(http.ResultCode / 100, http.ResultClass());
    EXPECT_EQ(SocketText(http.ResultCode), http.ResultString) << c.path;
    std::string bytes = ReadBytes(path);
    EXPECT_LE(bytes.size(), 30000u) << c.path;
    EXPECT_TRUE(bytes == PatternBytes(bytes.size())) << c.path;
    if (c.allArrive) {
      EXPECT_EQ(30000u, bytes.size()) << c.path;
    }
    EXPECT_EQ(L"", http.ConnectedHost);
  }
}

// An answer that is not HTTP writes nothing anywhere, least of all into a partial file being
// resumed, whose bytes would then pass for a piece of the download.
TEST(HTTPSendFault, NoStatusLine) {
  const struct {
    std::string path;
    int timeout;
    std::string resultString;
  } cases[] = {
      {"/garbage", 10000, "Socket Error: "},
      {"/garbage?size=200000", 10000, "Socket Error: "},
      {"/respond?status=2x0%20OK&body=abc", 10000, "Socket Error: "},
      {"/stall", 500, "Socket Error: " + SocketText(WSAETIMEDOUT)},
  };
  const std::string partial = PatternBytes(1000);
  for (const auto& c : cases) {
    for (bool resumed : {false, true}) {
      TTempFolder folder;
      std::wstring path = folder.File(L"target.bin");
      WriteBytes(path, resumed ? partial : "");
      THTTPSend http;
      http.Timeout = c.timeout;
      if (resumed) http.Ranges.push_back({L"1000-", true});
      bool headers = false;
      http.OnHeaders = [&](THTTPSend&) { headers = true; };
      auto start = TClock::now();
      {
        TFileStream file(path, TFileMode::OpenReadWrite);
        file.Seek(0, TSeekOrigin::End);
        EXPECT_FALSE(http.Get(ScriptedUrl(c.path), &file));
      }
      EXPECT_LT(MillisecondsSince(start), c.timeout + 3000);
      EXPECT_EQ(transfer_result::NoStatus, http.ResultCode) << c.path;
      EXPECT_EQ(TResultAction::Fail, ClassifyHttpResult(http.ResultCode, http.AbortRequested));
      EXPECT_EQ(c.resultString, http.ResultString) << c.path;
      EXPECT_TRUE(ReadBytes(path) == (resumed ? partial : "")) << c.path << (resumed ? " resumed" : "");
      EXPECT_FALSE(headers);
      EXPECT_EQ(L"", http.ConnectedHost);
    }
  }
}

// A body without a declared length is complete only when the peer ends the stream in order:
// its FIN, under TLS its close_notify. A reset, or a TLS stream cut without close_notify, may
// have dropped any number of bytes: a failure to retry, never a finished file.
TEST(HTTPSendFault, BodyUntilCloseIsCompleteOnlyByAnOrderlyEnd) {
  const struct {
    const char* portKey;
    std::string path;
    bool complete;
    std::vector<int> codes;  // any of these, when not complete
    std::wstring text;       // the result text, when the layer has its own
  } cases[] = {
      {"SCRIPTED_PORT", "/close-early?send=30000&nocl=1", true, {}, L""},
      {"SCRIPTED_PORT", "/reset?send=30000&nocl=1", false, {WSAECONNRESET, WSAECONNABORTED}, L""},
      {"SCRIPTED_TLS_PORT", "/close-early?send=30000&nocl=1", true, {}, L""},
      {"SCRIPTED_TLS_PORT", "/close-early?send=30000&nocl=1&cut=1", false, {WSAECONNRESET},
       L"TLS の接続が close_notify なしで切れました"},
      {"SCRIPTED_TLS_PORT", "/reset?send=30000&nocl=1", false, {WSAECONNRESET, WSAECONNABORTED}, L""},
  };
  for (const auto& c : cases) {
    const char* scheme = std::string(c.portKey) == "SCRIPTED_TLS_PORT" ? "https" : "http";
    SCOPED_TRACE(std::string(scheme) + " " + c.path);
    THTTPSend http;
    http.Timeout = 10000;
    TMemoryStream response;
    EXPECT_EQ(c.complete, http.Get(PeerUrl(c.portKey, c.path, scheme, "localhost"), &response));
    EXPECT_EQ(0, http.TransferMode);
    // A reset may overtake bytes not yet read; whatever arrived is the start of the body.
    EXPECT_TRUE(response.Bytes() == PatternBytes(static_cast<size_t>(response.Size())));
    if (c.complete) {
      EXPECT_EQ(200, http.ResultCode);
      EXPECT_EQ(30000, response.Size());
      continue;
    }
    EXPECT_NE(c.codes.end(), std::find(c.codes.begin(), c.codes.end(), http.ResultCode)) << http.ResultCode;
    EXPECT_EQ(TResultAction::Retry, ClassifyHttpResult(http.ResultCode, http.AbortRequested));
    EXPECT_EQ(WideToAnsi(c.text.empty() ? SocketErrorText(http.ResultCode) : c.text), http.ResultString);
    EXPECT_EQ(L"", http.ConnectedHost);
  }
}

TEST(HTTPSendFault, HeaderLinesOfAnySize) {
  THTTPSend http;
  TMemoryStream response;
  ASSERT_TRUE(http.Get(ScriptedUrl("/huge-header?size=100000"), &response));
  EXPECT_EQ(100000u, http.ResponseHeaders.GetValue(L"X-Huge").size());
  EXPECT_EQ("ok", response.Bytes());

  THTTPSend huge;
  TMemoryStream none;
  auto start = TClock::now();
  EXPECT_FALSE(huge.Get(ScriptedUrl("/huge-header?size=10000000"), &none));
  EXPECT_LT(MillisecondsSince(start), 5000);
  EXPECT_EQ(0, huge.ResultCode);
  EXPECT_EQ("Socket Error: " + SocketText(WSAEMSGSIZE), huge.ResultString);
  EXPECT_EQ(0, none.Size());
  EXPECT_EQ(L"", huge.ConnectedHost);
}

TEST(HTTPSendFault, LengthsThatCannotBeRead) {
  const struct {
    std::string tail;
    int64_t contentLength;
    int transferMode;
    bool complete;
    std::string body;
  } cases[] = {
      // Without a usable length the body runs until the server closes.
      {"&body=hello&cl=12a4&close=1", -1, 0, true, "hello"},
      {"&body=hello&cl=abc&close=1", -1, 0, true, "hello"},
      {"&body=hello&cl=&close=1", -1, 0, true, "hello"},
      {"&body=hello&cl=5x", 5, 1, true, "hello"},
      {"&body=hello&cl=3", 3, 1, true, "hel"},
  };
  for (const auto& c : cases) {
    THTTPSend http;
    http.Timeout = 3000;
    TMemoryStream response;
    EXPECT_EQ(c.complete, http.Get(RespondUrl("200 OK", {}, c.tail), &response)) << c.tail;
    EXPECT_EQ(200, http.ResultCode) << c.tail;
    EXPECT_EQ(c.contentLength, http.ContentLength) << c.tail;
    EXPECT_EQ(c.transferMode, http.TransferMode) << c.tail;
    EXPECT_EQ(c.body, response.Bytes()) << c.tail;
  }
}

TEST(HTTPSendFault, BodyUntilCloseMustEndByClosing) {
  // A server that neither announces a length nor closes leaves the body unfinished.
  THTTPSend http;
  http.Timeout = 600;
  TMemoryStream response;
  EXPECT_FALSE(http.Get(RespondUrl("200 OK", {}, "&body=partial&nocl=1"), &response));
  EXPECT_EQ(WSAETIMEDOUT, http.ResultCode);
  EXPECT_EQ(SocketText(WSAETIMEDOUT), http.ResultString);
  EXPECT_EQ("partial", response.Bytes());
}

TEST(HTTPSendFault, BrokenChunks) {
  const std::string chunked = "Transfer-Encoding: chunked";
  const std::string a26(26, 'a');
  const int bad = transfer_result::BadChunk;
  const struct {
    std::string body;
    bool complete;
    int code;
    std::string written;
  } cases[] = {
      {"1a;ext=1\r\n" + a26 + "\r\n\r\n\r\n0\r\n\r\n", true, 200, a26},
      // A size that cannot be read is a broken body, never its last chunk.
      {"1a\r\n" + a26 + "\r\nzz\r\nmore\r\n0\r\n\r\n", false, bad, a26},
      {"1a\r\n" + a26 + "\r\n;ext\r\nmore\r\n0\r\n\r\n", false, bad, a26},
      {"1a\r\n" + a26 + "\r\n1a zz\r\n" + a26 + "\r\n0\r\n\r\n", false, bad, a26},
      {"1a\r\n" + a26 + "\r\n10000000000000000\r\nx\r\n0\r\n\r\n", false, bad, a26},
      // A chunk that runs on past its size leaves a line that is no size.
      {"1a\r\n" + a26 + "bb\r\n0\r\n\r\n", false, bad, a26},
      // A chunk longer than what comes before the server closes is a short body.
      {"1a\r\n" + a26 + "\r\nff\r\nabc", false, WSAECONNRESET, a26 + "abc"},
      // So is a body that ends before its last chunk.
      {"1a\r\n" + a26 + "\r\n", false, WSAECONNRESET, a26},
  };
  for (const auto& c : cases) {
    THTTPSend http;
    http.Timeout = 3000;
    TMemoryStream response;
    EXPECT_EQ(c.complete, http.Get(RespondUrl("200 OK", {chunked}, "&nocl=1&close=1&body=" + QueryEscape(c.body)),
                                   &response)) << c.body;
    EXPECT_EQ(c.code, http.ResultCode) << c.body;
    EXPECT_EQ(c.written, response.Bytes()) << c.body;
    if (!c.complete) {
      EXPECT_EQ(L"", http.ConnectedHost);
    }
  }
  THTTPSend http;
  TMemoryStream response;
  EXPECT_FALSE(http.Get(RespondUrl("200 OK", {chunked}, "&nocl=1&close=1&body=" + QueryEscape("zz\r\n")), &response));
  EXPECT_EQ(TResultAction::Fail, ClassifyHttpResult(http.ResultCode, http.AbortRequested));
  EXPECT_EQ(WideToAnsi(L"チャンクのサイズを読めません: zz"), http.ResultString);
}

// The owner's abort (the transfer thread's) may land after the owner looked and before the
// request began: the request must not wipe it out. It fails at once, and no byte reaches the peer.
TEST(HTTPSendFault, OwnersAbortOutlivesTheStartOfARequest) {
  std::atomic<bool> ownerAborted{true};
  THTTPSend http;
  http.OwnerAbortRequested = [&] { return ownerAborted.load(); };
  http.Abort();  // what the owner's abort did to the engine before the request began
  const std::string token = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
  const std::wstring probe = ScriptedUrl("/hop/probe?code=404&once=" + token);
  TMemoryStream response;
  int requests = 0;
  http.OnRequest = [&](THTTPSend&) { ++requests; };
  auto start = TClock::now();
  EXPECT_FALSE(http.Get(probe, &response));
  EXPECT_LT(MillisecondsSince(start), 2000);
  EXPECT_TRUE(http.AbortRequested);
  EXPECT_EQ(0, requests);
  EXPECT_EQ(TResultAction::UserAbort, ClassifyHttpResult(http.ResultCode, http.AbortRequested));

  // The peer never saw the token: its first request with it gets the 404.
  ownerAborted = false;
  http.Get(probe, &response);
  EXPECT_EQ(404, http.ResultCode);
  EXPECT_FALSE(http.AbortRequested);
}

TEST(HTTPSendFault, DamagedGzipBodiesRaise) {
  const std::string text = DocumentBytes("text.txt");
  const std::string gz = GzipBytes(text);
  std::string badCrc = gz;
  badCrc[badCrc.size() - 8] ^= 0x55;
  WriteDocument("bad-crc.gz", badCrc);
  WriteDocument("cut-short.gz", gz.substr(0, gz.size() - 100));
  WriteDocument("not-gzip.gz", text);
  const struct {
    std::string name;
    std::wstring message;
  } cases[] = {
      {"bad-crc.gz", L"Invalid CRC"},
      {"cut-short.gz", L"Unexpected End of gzip Data"},
      {"not-gzip.gz", L"This is not gzip!"},
  };
  for (const auto& c : cases) {
    THTTPSend http;
    TMemoryStream response;
    try {
      http.Get(NginxUrl("/encoded/" + c.name), &response);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(c.message, e.Message()) << c.name;
      EXPECT_TRUE(dynamic_cast<const EGzipCorruptDataError*>(&e) || dynamic_cast<const EGzipInvalidFileError*>(&e));
    }
    // The answer said 200, but nothing of it may pass for a finished download.
    EXPECT_EQ(12, http.ResultCode) << c.name;
    EXPECT_EQ(WideToAnsi(c.message), http.ResultString) << c.name;
    EXPECT_EQ(L"", http.ConnectedHost);
  }
}

TEST(HTTPSendFault, StreamsThatRefuseTheBody) {
  // Preallocation on a stream that cannot change its size.
  THTTPSend http;
  bool began = false;
  http.OnBodyBegin = [&](THTTPSend&) { began = true; };
  TAppendOnlyStream appendOnly;
  EXPECT_FALSE(http.Get(ScriptedUrl("/ok?len=5000"), &appendOnly));
  EXPECT_EQ(12, http.ResultCode);
  EXPECT_EQ(WideToAnsi(L"このストリームはサイズを変更できません"), http.ResultString);
  EXPECT_FALSE(began);
  EXPECT_EQ(0u, appendOnly.bytes.size());
  EXPECT_EQ(L"", http.ConnectedHost);

  // A write that fails half way: the preallocated tail goes again.
  TLimitedStream full(70000);
  EXPECT_FALSE(http.Get(NginxUrl("/big.bin"), &full));
  EXPECT_EQ(12, http.ResultCode);
  EXPECT_EQ(WideToAnsi(L"ストリームの書き込みエラー"), http.ResultString);
  EXPECT_EQ(70000, full.Size());
  EXPECT_TRUE(full.Bytes() == DocumentBytes("big.bin").substr(0, 70000));

  // The same through the chunked and the until-close readers.
  const std::wstring urls[] = {ScriptedUrl("/chunked?sizes=100,100,0"),
                               RespondUrl("200 OK", {}, "&len=100000&nocl=1&close=1")};
  for (const std::wstring& url : urls) {
    TLimitedStream small(300);
    EXPECT_FALSE(http.Get(url, &small));
    EXPECT_EQ(12, http.ResultCode);
    EXPECT_EQ(300, small.Size());
  }
}

TEST(HTTPSendFault, AbortFromAnotherThreadAtAnyMoment) {
  // The body drips for two seconds; the abort comes while connecting, while waiting for the
  // status, or in the middle of the body. An abort that comes before the request has even begun
  // is cleared by it, so that request runs to its end.
  const struct {
    const char* portKey;
    int delayMs;
  } cases[] = {
      {"SCRIPTED_PORT", 0},     {"SCRIPTED_PORT", 1},     {"SCRIPTED_PORT", 5},
      {"SCRIPTED_PORT", 30},    {"SCRIPTED_PORT", 120},   {"SCRIPTED_PORT", 400},
      {"SCRIPTED_TLS_PORT", 2}, {"SCRIPTED_TLS_PORT", 15}, {"SCRIPTED_TLS_PORT", 250},
  };
  for (const auto& c : cases) {
    const char* scheme = std::string(c.portKey) == "SCRIPTED_TLS_PORT" ? "https" : "http";
    std::wstring url = PeerUrl(c.portKey, "/drip?len=40&delay=50", scheme, "localhost");
    THTTPSend http;
    http.Timeout = 10000;
    TMemoryStream response;
    auto start = TClock::now();
    std::thread aborter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
      http.Abort();
    });
    bool complete = http.Get(url, &response);
    int64_t elapsed = MillisecondsSince(start);
    aborter.join();
    if (complete) {
      EXPECT_FALSE(http.AbortRequested) << c.delayMs;
      EXPECT_TRUE(response.Bytes() == PatternBytes(40));
    } else {
      EXPECT_TRUE(http.AbortRequested) << c.delayMs;
      EXPECT_NE(2, http.ResultClass()) << c.delayMs << ": " << http.ResultCode;
      EXPECT_LT(elapsed, c.delayMs + 1500) << c.delayMs;
      EXPECT_TRUE(response.Bytes() == PatternBytes(static_cast<size_t>(response.Size())));
      EXPECT_EQ(L"", http.ConnectedHost);
    }
    // The engine is ready for the next request at once.
    TMemoryStream next;
    EXPECT_TRUE(http.Get(PeerUrl(c.portKey, "/ok?len=10", scheme, "localhost"), &next)) << http.ResultString;
    EXPECT_FALSE(http.AbortRequested);
    EXPECT_EQ(PatternBytes(10), next.Bytes());
  }
}
