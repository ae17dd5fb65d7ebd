/*
 * Runs THTTPThread transfers on a worker thread while the test's main thread plays the GUI thread,
 * pumping messages until each transfer ends. The fixture puts a recorder on every hook of the
 * thread: each one writes its event name into TObserved, merges consecutive progress events into
 * one entry, and counts any call made off the GUI thread. OnTerminate copies the engine's result,
 * the redirect target, the proxy settings, the fatal message and a memory body, so the tests never
 * touch the thread after it is freed. Run waits for both the terminate event and the destructor
 * count from TCountedThread. It then checks that there was exactly one free and no off-thread
 * events.
 */
#include "net/http/HTTPThread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "tests/peers/PeerConfig.h"

namespace {

const TPeerConfig& Peers() { return TPeerConfig::Get(); }

// Returns any configured value, not only ports; PROXY_USER and PROXY_PASS are read through it as
// well.
std::string PortOf(const char* key) { return Peers().Value(key); }

// The path is appended as given, so it starts with "/" or is empty; ScriptedUrl("") yields the
// bare base that RedirectLoop uses as a prefix.
std::wstring Url(const char* portKey, const std::string& path, const char* scheme = "http") {
  return AnsiToWide(std::string(scheme) + "://127.0.0.1:" + PortOf(portKey) + path);
}
std::wstring ScriptedUrl(const std::string& path) { return Url("SCRIPTED_PORT", path); }

std::string Document(const std::string& name) {
  return ReadPeerFile(Peers().WindowsPath("DOCROOT") + L"\\" + AnsiToWide(name));
}

// A token the scripted server has never seen, for its answer-once hops.
std::string FreshToken() {
  // The process id and tick count keep tokens apart between runs; the counter keeps apart calls
  // made within one tick.
  static int counter = 0;
  return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + "-" +
         std::to_string(++counter);
}

// Escapes what a query value must not carry as it stands.
std::string QueryEscaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // Letters, digits, '/', '-' and '.' pass; every other byte becomes %XX in upper-case hex, so
    // "/hop/next?code=404" becomes "/hop/next%3Fcode%3D404". The four-byte buffer holds '%', two
    // digits and the terminator.
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Counts its destructor calls, to see that the thread frees itself exactly once.
class TCountedThread : public THTTPThread {
public:
  // The counter is held by reference and must outlive the thread object; the fixture's freed_
  // does.
  TCountedThread(uint8_t method, const std::wstring& url, std::atomic<int>& freed)
      : THTTPThread(method, nullptr, url), freed_(freed) {}
  ~TCountedThread() override { ++freed_; }

private:
  std::atomic<int>& freed_;
};

// What the GUI thread saw of one transfer. Consecutive progress events count as one entry of
// `events`; every one of them is in `progress`.
struct TObserved {
  // Keeps one entry per run of progress events, while progress keeps every (position, total) pair,
  // so the two sizes differ.
  std::vector<std::string> events;
  int offGuiThread = 0;
  std::vector<std::pair<int64_t, int64_t>> progress;
  std::vector<std::string> requests;  // the engine's request text at each OnRequest
  std::string suggestedName;
  bool terminated = false;
  int resultCode = 0;
  bool abortRequested = false;
  std::wstring redirectedURL;
  std::wstring fatal;
  std::wstring proxyHost, proxyPort, proxyUser, proxyPass;
  std::string body;  // of a memory ResponseStream
  // Tick times of body-begin and body-done, used to bound how many progress reports are allowed.
  ULONGLONG bodyBegan = 0, bodyDone = 0;
};

// The test's main thread plays the GUI thread, with its message loop in Run.
class HTTPThreadTest : public ::testing::Test {
protected:
  TSynchronizer synchronizer_;
  // Captured while the fixture is built on the main thread, which is the thread every event must
  // run on.
  const DWORD gui_ = GetCurrentThreadId();
  std::atomic<int> freed_{0};
  TObserved seen_;

  std::unique_ptr<TCountedThread> Make(uint8_t method, const std::wstring& url) {
    // Observers are attached before the thread is returned, so a test that assigns one hook
    // afterwards replaces only that recorder.
    auto thread = std::make_unique<TCountedThread>(method, url, freed_);
    Observe(*thread);
    return thread;
  }

  void Note(const char* event) {
    // Counted before the merge check, so merged progress calls made off the GUI thread still show
    // up.
    if (GetCurrentThreadId() != gui_) ++seen_.offGuiThread;
    if (std::string(event) == "progress" && !seen_.events.empty() &&
        seen_.events.back() == "progress")
      return;
    seen_.events.push_back(event);
  }

  // Every event recorded; OnGetStream hands out a memory stream.
  void Observe(THTTPThread& thread) {
    thread.OnBegin = [this](THTTPThread&) { Note("begin"); };
    thread.OnRequest = [this](THTTPThread& t) {
      Note("request");
      seen_.requests.push_back(t.Engine->RequestText);
    };
    thread.OnResponse = [this](THTTPThread&) { Note("response"); };
    thread.OnGetStream = [this](THTTPThread&, const std::string& name,
                                std::unique_ptr<TStream>& stream) {
      Note("get-stream");
      seen_.suggestedName = name;
      // Ownership passes to the thread; OnTerminate later reads the bytes back through
      // ResponseStream.
      stream = std::make_unique<TMemoryStream>();
    };
    thread.OnBodyBeginEvent = [this](THTTPThread&) {
      Note("body-begin");
      seen_.bodyBegan = GetTickCount64();
    };
    thread.OnProgress = [this](THTTPThread&, int64_t position, int64_t total) {
      Note("progress");
      seen_.progress.emplace_back(position, total);
    };
    thread.OnBodyDoneEvent = [this](THTTPThread&) {
      Note("body-done");
      seen_.bodyDone = GetTickCount64();
    };
    thread.OnRedirect = [this](THTTPThread&, const std::wstring&, bool&, std::wstring&) {
      Note("redirect");
    };
    thread.OnTerminate = [this](TThread& sender) {
      Note("terminate");
      auto& t = static_cast<THTTPThread&>(sender);
      seen_.terminated = true;
      seen_.resultCode = t.Engine->ResultCode;
      seen_.abortRequested = t.Engine->AbortRequested;
      seen_.redirectedURL = t.RedirectedURL;
      seen_.fatal = t.FatalException();
      seen_.proxyHost = t.Engine->ProxyHost;
      seen_.proxyPort = t.Engine->ProxyPort;
      seen_.proxyUser = t.Engine->ProxyUser;
      seen_.proxyPass = t.Engine->ProxyPass;
      // The cast yields null when there is no stream or it is not a memory stream; the body then
      // stays empty.
      if (auto* memory = dynamic_cast<TMemoryStream*>(t.ResponseStream.get()))
        seen_.body = memory->Bytes();
    };
  }

  // Launches the thread and runs the message loop until it has ended and freed itself.
  void Run(std::unique_ptr<TCountedThread> thread) {
    // Ownership moves into Launch; afterwards a test reaches the thread only through the pointer
    // Launch returns, as the abort test does.
    TThread::Launch(std::move(thread));
    // Both conditions are needed, because the terminate event comes before the object is freed.
    // The limit is 60000 ms.
    ASSERT_TRUE(ProcessMessagesUntil([&] { return seen_.terminated && freed_ > 0; }, 60000))
        << "the transfer did not end";
    EXPECT_EQ(1, freed_.load());
    EXPECT_EQ(0, seen_.offGuiThread) << "events ran off the GUI thread";
  }

  void ExpectProgressUpTo(int64_t size) {
    ASSERT_FALSE(seen_.progress.empty());
    // Positions must never decrease, and every entry after the first must carry the expected
    // total; the first entry's total is not checked. The last entry must be (size, size).
    for (size_t i = 1; i < seen_.progress.size(); ++i) {
      EXPECT_LE(seen_.progress[i - 1].first, seen_.progress[i].first);
      EXPECT_EQ(size, seen_.progress[i].second);
    }
    EXPECT_EQ(std::make_pair(size, size), seen_.progress.back());
  }
};

using Events = std::vector<std::string>;

TEST_F(HTTPThreadTest, GetReportsEveryStepOnTheGuiThreadInOrder) {
  const std::string file = Document("big.bin");
  for (const char* scheme : {"http", "https"}) {
    SCOPED_TRACE(scheme);
    // The fixture object is shared by both loop iterations, so its state is reset for each scheme.
    seen_ = TObserved();
    freed_ = 0;
    const char* port = std::string(scheme) == "http" ? "HTTP_PORT" : "HTTPS_PORT";
    Run(Make(THTTPThread::methodGet, Url(port, "/big.bin", scheme)));

    EXPECT_EQ((Events{"begin", "request", "response", "get-stream", "body-begin", "progress",
                      "body-done", "terminate"}),
              seen_.events);
    EXPECT_EQ(200, seen_.resultCode);
    EXPECT_TRUE(seen_.fatal.empty()) << WideToUtf8(seen_.fatal);
    // Reports when the body begins and ends, and between them at most one per 50 ms.
    EXPECT_EQ(0, seen_.progress.front().first);
    // For example, 400 ms between body-begin and body-done allows 3 + 8 = 11 reports.
    EXPECT_LE(seen_.progress.size(), 3 + (seen_.bodyDone - seen_.bodyBegan) / 50);
    ExpectProgressUpTo(static_cast<int64_t>(file.size()));
    EXPECT_TRUE(seen_.body == file);
  }
}

// Reads far enough apart are each reported (the report comes before the read bytes are
// written); the first byte may come with the header block and is then no read of its own.
TEST_F(HTTPThreadTest, SlowBodyReportsProgressAfterEveryRead) {
  Run(Make(THTTPThread::methodGet, ScriptedUrl("/drip?len=4&delay=120")));
  EXPECT_EQ(200, seen_.resultCode);
  // Gaps of 120 ms are wider than the 50 ms spacing, so the reads get reports of their own instead
  // of being merged.
  EXPECT_GE(seen_.progress.size(), 5u);
  ExpectProgressUpTo(4);
}

TEST_F(HTTPThreadTest, SuggestedNameReachesOnGetStream) {
  Run(Make(THTTPThread::methodGet, Url("HTTP_PORT", "/disposition")));
  EXPECT_EQ("suggested name.txt", seen_.suggestedName);
  EXPECT_EQ(Document("small.txt"), seen_.body);
}

TEST_F(HTTPThreadTest, UnannouncedSizeReportsTheStreamSizeAsTotal) {
  Run(Make(THTTPThread::methodGet, ScriptedUrl("/chunked?sizes=1a,0")));
  EXPECT_EQ(200, seen_.resultCode);
  EXPECT_EQ(std::string(26, 'a'), seen_.body);
  ExpectProgressUpTo(26);
}

TEST_F(HTTPThreadTest, ResumedTransferReportsTheWholeFile) {
  const std::string file = Document("big.bin");
  auto thread = Make(THTTPThread::methodGet, Url("HTTP_PORT", "/big.bin"));
  // A stream that is already set means no get-stream event is expected. The totals cover the whole
  // file, including the first 1000 bytes already held.
  thread->ResponseStream = std::make_unique<TMemoryStream>(file.substr(0, 1000));
  thread->Engine->Ranges.push_back({L"1000-", true});
  Run(std::move(thread));
  EXPECT_EQ(206, seen_.resultCode);
  EXPECT_EQ((Events{"begin", "request", "response", "body-begin", "progress", "body-done",
                    "terminate"}),
            seen_.events);
  ExpectProgressUpTo(static_cast<int64_t>(file.size()));
  EXPECT_TRUE(seen_.body == file);
}

TEST_F(HTTPThreadTest, RedirectLoop) {
  const std::wstring scripted = ScriptedUrl("");
  struct Case {
    const char* what;
    std::wstring url;
    size_t requests;
    int result;
    std::wstring redirectedURL;
    std::string body;  // a part of it
  };
  // A chain starting at left=6 asks for 6, 5, 4, 3, 2, 1 and 0: seven requests ending in 200.
  // Starting at left=8, the seventh request (left=2) answers with a redirect to left=1, which is
  // recorded in RedirectedURL but never requested. In the base case, b/step.cgi resolves to
  // /hop/a/b/step.cgi, and its c.zip resolves to /hop/a/c.zip.
  const Case cases[] = {
      {"six redirects are followed", ScriptedUrl("/hop/chain?left=6"), 7, 200,
       scripted + L"/hop/chain?left=0", "GET /hop/chain?left=0 "},
      // The seventh response is a redirect again: it is not followed.
      {"a chain of eight ends after seven requests", ScriptedUrl("/hop/chain?left=8"), 7, 302,
       scripted + L"/hop/chain?left=1", ""},
      {"relative Location", ScriptedUrl("/hop/a/x.cgi?code=302&to=b/c.zip"), 2, 200,
       scripted + L"/hop/a/b/c.zip", "GET /hop/a/b/c.zip "},
      // The second Location resolves against the first URL's folder, not the second's.
      {"base stays the first URL's folder",
       ScriptedUrl("/hop/a/x.cgi?code=302&to=b/step.cgi%3Fcode%3D302%26to%3Dc.zip"), 3, 200,
       scripted + L"/hop/a/c.zip", "GET /hop/a/c.zip "},
      {"absolute Location", Url("HTTP_PORT", "/redirect/absolute"), 2, 200,
       Url("HTTP_PORT", "/small.txt"), "small file"},
      {"300 is followed", ScriptedUrl("/hop/x?code=300&to=y"), 2, 200, scripted + L"/hop/y",
       "GET /hop/y "},
      {"303 is followed", ScriptedUrl("/hop/x?code=303&to=y"), 2, 200, scripted + L"/hop/y",
       "GET /hop/y "},
      {"307 is followed", ScriptedUrl("/hop/x?code=307&to=y"), 2, 200, scripted + L"/hop/y",
       "GET /hop/y "},
      {"304 ends at once", ScriptedUrl("/hop/x?code=304&to=y"), 1, 304, L"", ""},
      {"308 is not followed", ScriptedUrl("/hop/x?code=308&to=y"), 1, 308, L"", ""},
      {"3xx without Location ends", ScriptedUrl("/hop/x?code=302"), 1, 302, L"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen_ = TObserved();
    freed_ = 0;
    Run(Make(THTTPThread::methodGet, c.url));
    EXPECT_EQ(c.requests, seen_.requests.size());
    EXPECT_EQ(c.result, seen_.resultCode);
    EXPECT_EQ(c.redirectedURL, seen_.redirectedURL);
    // An empty expected part is always contained, so those cases check only the request count,
    // result and target.
    EXPECT_TRUE(Contains(seen_.body, c.body)) << seen_.body;
  }
}

TEST_F(HTTPThreadTest, UseProxyRepeatsTheSameUrlThroughTheProxy) {
  struct Case {
    const char* portKey;
    std::string userInfo;
    std::wstring user, pass;
  };
  const std::string user = PortOf("PROXY_USER"), pass = PortOf("PROXY_PASS");
  const Case cases[] = {
      {"PROXY_PORT", "", L"", L""},
      // Without the credentials of the Location the proxy would answer 407.
      {"PROXY_AUTH_PORT", user + "%3A" + pass + "%40", AnsiToWide(user), AnsiToWide(pass)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portKey);
    seen_ = TObserved();
    freed_ = 0;
    std::string path = "/hop/p?code=305&once=" + FreshToken() + "&to=http%3A%2F%2F" +
                       c.userInfo + "127.0.0.1%3A" + PortOf(c.portKey) + "%2F";
    std::wstring url = ScriptedUrl(path);
    Run(Make(THTTPThread::methodGet, url));
    ASSERT_EQ(2u, seen_.requests.size());
    EXPECT_EQ(200, seen_.resultCode);
    EXPECT_TRUE(seen_.redirectedURL.empty());
    EXPECT_EQ(L"127.0.0.1", seen_.proxyHost);
    EXPECT_EQ(AnsiToWide(PortOf(c.portKey)), seen_.proxyPort);
    EXPECT_EQ(c.user, seen_.proxyUser);
    EXPECT_EQ(c.pass, seen_.proxyPass);
    // The same URL again, now in the form a proxy is asked for it.
    EXPECT_EQ(0u, seen_.requests[1].find("GET " + WideToAnsi(url) + " HTTP/1.1"))
        << seen_.requests[1];
    // The proxy forwards to the scripted server, which echoes the path form; "HTTP/1." accepts
    // either minor version.
    EXPECT_EQ(0u, seen_.body.find("GET " + path + " HTTP/1.")) << seen_.body;
  }
}

TEST_F(HTTPThreadTest, OnRedirectCanRefuseOrChangeTheTarget) {
  const std::wstring url = ScriptedUrl("/hop/x?code=302&to=y");
  std::wstring givenUrl, givenTarget;
  auto thread = Make(THTTPThread::methodGet, url);
  thread->OnRedirect = [&](THTTPThread&, const std::wstring& u, bool& accept,
                           std::wstring& target) {
    givenUrl = u;
    givenTarget = target;
    // The engine offers the redirect as accepted; the handler then refuses it, so only one request
    // goes out.
    EXPECT_TRUE(accept);
    accept = false;
  };
  Run(std::move(thread));
  EXPECT_EQ(url, givenUrl);
  EXPECT_EQ(L"y", givenTarget);
  EXPECT_EQ(1u, seen_.requests.size());
  EXPECT_EQ(302, seen_.resultCode);
  EXPECT_TRUE(seen_.redirectedURL.empty());

  seen_ = TObserved();
  freed_ = 0;
  thread = Make(THTTPThread::methodGet, url);
  thread->OnRedirect = [](THTTPThread&, const std::wstring&, bool&, std::wstring& target) {
    // Resolved against the folder of /hop/x, which is /hop/, this gives /elsewhere, a path that
    // answers 404.
    target = L"../elsewhere";
  };
  Run(std::move(thread));
  EXPECT_EQ(ScriptedUrl("/elsewhere"), seen_.redirectedURL);
  EXPECT_EQ(404, seen_.resultCode);
}

// The body goes again, from its start, with the same method; the request lines start again
// from the caller's (a Referer of the first URL must not stick).
TEST_F(HTTPThreadTest, RedirectedPostSendsItsBodyAgain) {
  const std::string body = "name=value&x=1";
  for (int code : {302, 303, 307}) {
    SCOPED_TRACE(code);
    seen_ = TObserved();
    freed_ = 0;
    auto thread = Make(THTTPThread::methodPost,
                       ScriptedUrl("/hop/form/post.cgi?code=" + std::to_string(code) + "&to=/echo"));
    // Owned by the thread, which sends it again from its first byte after each redirect.
    thread->PostStream = std::make_unique<TMemoryStream>(body);
    thread->Engine->RequestHeaders.Add(L"X-Caller: kept");
    Run(std::move(thread));
    ASSERT_EQ(2u, seen_.requests.size());
    EXPECT_EQ(200, seen_.resultCode);
    const std::string& echo = seen_.body;
    EXPECT_EQ(0u, echo.find("POST /echo HTTP/1.1\r\n")) << echo;
    EXPECT_EQ(body, echo.substr(echo.size() - body.size()));
    // 14 is the length of "name=value&x=1".
    EXPECT_TRUE(Contains(echo, "\r\nContent-Length: 14\r\n")) << echo;
    EXPECT_TRUE(Contains(echo, "\r\nX-Caller: kept\r\n")) << echo;
    // The Referer comes from the caller's request lines and must not be rebuilt from the first
    // URL's folder.
    EXPECT_TRUE(Contains(echo, "\r\nReferer: " + WideToAnsi(ScriptedUrl("/index.html")) + "\r\n"))
        << echo;
    EXPECT_FALSE(Contains(echo, "/hop/form/index.html")) << echo;
  }
}

TEST_F(HTTPThreadTest, HeadReportsNoBody) {
  Run(Make(THTTPThread::methodHead, Url("HTTP_PORT", "/small.txt")));
  EXPECT_EQ((Events{"begin", "request", "response", "terminate"}), seen_.events);
  EXPECT_EQ(200, seen_.resultCode);
  EXPECT_EQ(0u, seen_.requests.at(0).find("HEAD /small.txt HTTP/1.1"));
}

TEST_F(HTTPThreadTest, StreamRefusedByTheGuiEndsWithUserAbort) {
  auto thread = Make(THTTPThread::methodGet, Url("HTTP_PORT", "/small.txt"));
  // The stream is left empty, which ends the transfer with result 1.
  thread->OnGetStream = [this](THTTPThread&, const std::string&, std::unique_ptr<TStream>&) {
    Note("get-stream");
  };
  Run(std::move(thread));
  EXPECT_EQ((Events{"begin", "request", "response", "get-stream", "terminate"}), seen_.events);
  EXPECT_EQ(1, seen_.resultCode);
}

TEST_F(HTTPThreadTest, AbortFromTheGuiThreadEndsTheBodyPromptly) {
  // The server sends 5000 of 1000000 bytes and then stays silent.
  auto thread = Make(THTTPThread::methodGet, ScriptedUrl("/stall-body?len=1000000&send=5000"));
  THTTPThread* running = TThread::Launch(std::move(thread));
  // The server has sent part of the body and now stays silent: the transfer waits in receive.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !seen_.progress.empty(); }, 10000));
  // A predicate that never holds simply pumps messages for 300 ms, leaving the thread blocked in
  // receive.
  ProcessMessagesUntil([] { return false; }, 300);
  ASSERT_FALSE(seen_.terminated);
  ULONGLONG abortedAt = GetTickCount64();
  running->Abort();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return seen_.terminated && freed_ > 0; }, 10000));
  EXPECT_LT(GetTickCount64() - abortedAt, 2000u);
  EXPECT_NE(2, seen_.resultCode / 100);
  EXPECT_TRUE(seen_.abortRequested);
  EXPECT_EQ("terminate", seen_.events.back());
  // Even an aborted body still reports body-done just before terminate.
  EXPECT_EQ("body-done", seen_.events.at(seen_.events.size() - 2));
  EXPECT_EQ(1, freed_.load());
}

// The engine clears its own abort when its next request begins; the thread's abort is kept:
// one that comes on the GUI thread while a redirect is being followed ends the transfer, and
// the next request never reaches the peer.
TEST_F(HTTPThreadTest, AbortBetweenRedirectsIsNotLost) {
  const std::string next = "/hop/next?code=404&once=" + FreshToken();
  auto thread = Make(THTTPThread::methodGet,
                     ScriptedUrl("/hop/x?code=302&to=" + QueryEscaped(next)));
  thread->OnRedirect = [](THTTPThread& t, const std::wstring&, bool&, std::wstring&) {
    // The abort is made on the thread object, not the engine, from inside the redirect handler.
    t.Abort();
  };
  bool threadAborted = false;
  // The recording handler is copied before it is replaced, so the wrapper can still call it.
  auto terminate = thread->OnTerminate;
  thread->OnTerminate = [&](TThread& sender) {
    threadAborted = static_cast<THTTPThread&>(sender).AbortRequested();
    terminate(sender);
  };
  Run(std::move(thread));
  EXPECT_EQ(1u, seen_.requests.size());
  EXPECT_EQ(302, seen_.resultCode);
  EXPECT_TRUE(threadAborted);
  EXPECT_TRUE(seen_.abortRequested);
  // The peer answers a token's first request with the 404: the thread never sent it.
  THTTPSend probe;
  TMemoryStream body;
  // Because of the once token, a 404 here shows that this probe is the first request the server
  // has seen for the token.
  probe.Get(ScriptedUrl(next), &body);
  EXPECT_EQ(404, probe.ResultCode);
}

TEST_F(HTTPThreadTest, TerminatedBeforeStartMakesNoRequest) {
  auto thread = Make(THTTPThread::methodGet, Url("HTTP_PORT", "/small.txt"));
  // Terminate is called before launch, so only the terminate event is expected.
  thread->Terminate();
  Run(std::move(thread));
  EXPECT_EQ((Events{"terminate"}), seen_.events);
}

TEST_F(HTTPThreadTest, ExceptionInsideTheTransferEndsItWithItsMessage) {
  auto thread = Make(THTTPThread::methodGet, Url("HTTP_PORT", "/small.txt"));
  // An unreadable range text makes the transfer end with its exception message as FatalException,
  // before any request is sent.
  thread->Engine->Ranges.push_back({L"abc", false});
  Run(std::move(thread));
  EXPECT_EQ(L"Out of Value - Range: abc", seen_.fatal);
  EXPECT_EQ((Events{"begin", "terminate"}), seen_.events);
}

}  // namespace
