// A download item fetching over HTTP and HTTPS from the bench's nginx and scripted server, end
// to end: the item, its owner's callbacks, the real transfer thread, real files.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/TextCodec.h"
#include "download/item/DownloadItem.h"
#include "download/item/tests/TransferTestOwner.h"
#include "net/http/HTTPThread.h"
#include "net/http/tests/HttpTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

// Bytes no two offsets of which are alike over a long stretch, so that a byte written at the
// wrong place shows.
std::string Distinct(size_t count, unsigned seed) {
  std::string bytes(count, '\0');
  unsigned state = seed;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return bytes;
}

// A file of nginx's test documents, written for this test: "/http-tests/<name>".
std::wstring ServedDocument(const std::string& name, const std::string& bytes) {
  WriteDocument(name, bytes);
  return NginxUrl("/http-tests/" + name);
}

std::wstring RequestLogLine(const std::wstring& header) { return L"RequestData: " + header; }

class HttpTransfer : public ::testing::Test {
protected:
  TTransferTestOwner owner;
};

}  // namespace

// ---- a complete download --------------------------------------------------------------------

TEST_F(HttpTransfer, FileArrivesWholeHiddenWhileRunningArchiveOnlyAfter) {
  const std::string bytes = Distinct(3 * 1024 * 1024 + 5, 1);
  WriteDocument("whole.bin", bytes);
  for (const char* portKey : {"HTTP_PORT", "HTTPS_PORT"}) {
    SCOPED_TRACE(portKey);
    owner.progressLines.clear();
    owner.targetAttributes.clear();
    const char* scheme = std::string(portKey) == "HTTPS_PORT" ? "https" : "http";
    TDownloadItem& item = owner.NewItem(PeerUrl(portKey, "/http-tests/whole.bin", scheme), L"whole.bin");
    ASSERT_TRUE(owner.RunAttempt());
    EXPECT_EQ(isComplete, item.state);
    EXPECT_EQ(L"Download Complete.", item.text);
    EXPECT_EQ(100, item.progress);
    EXPECT_TRUE(item.stateText.empty());
    EXPECT_TRUE(item.NeedsRebuild);
    EXPECT_EQ(bytes, ReadBytes(owner.folder.File(L"whole.bin")));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), AttributesOf(item.fileName));
    ASSERT_FALSE(owner.targetAttributes.empty());
    for (DWORD attributes : owner.targetAttributes) EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ((std::vector<int>{isPreparing, isRunning, isComplete}), owner.states);
    // The request and the response in the item's log, as the log pane shows them.
    EXPECT_TRUE(owner.LogHas(L"Request: GET /http-tests/whole.bin HTTP/1.1"));
    EXPECT_TRUE(owner.LogHas(RequestLogLine(L"User-Agent: Quarrow-test")));
    EXPECT_TRUE(owner.LogHas(L"Response: 200 OK"));
    EXPECT_TRUE(owner.LogHas(L"ResponseData: Content-Length: " + std::to_wstring(bytes.size())));
    EXPECT_TRUE(owner.LogHas(L"ChangeState: Download Complete."));
    owner.states.clear();
    DeleteFileW(owner.folder.File(L"whole.bin").c_str());
  }
}

TEST_F(HttpTransfer, LogHoldsRequestLinesWithoutTheClosingEmptyLine) {
  TDownloadItem& item = owner.NewItem(ServedDocument("log.txt", "x"), L"log.txt");
  item.headers = L"X-First: 1\r\nX-Second: 2";
  ASSERT_TRUE(owner.RunAttempt());
  std::vector<std::wstring> lines = owner.LogLines();
  size_t request = 0;
  while (request < lines.size() && lines[request].rfind(L"Request: ", 0) != 0) ++request;
  ASSERT_LT(request, lines.size());
  size_t ok = request + 1;
  while (ok < lines.size() && lines[ok].rfind(L"RequestData: ", 0) == 0) {
    EXPECT_NE(L"RequestData: ", lines[ok]);
    ++ok;
  }
  ASSERT_LT(ok, lines.size());
  EXPECT_EQ(L"OK: OK", lines[ok]);
  // The item's own lines replaced the factory's: the engine adds its own only where missing.
  EXPECT_TRUE(owner.LogHas(RequestLogLine(L"X-First: 1")));
  EXPECT_TRUE(owner.LogHas(RequestLogLine(L"X-Second: 2")));
  EXPECT_EQ(isComplete, item.state);
}

TEST_F(HttpTransfer, PostDataAndHeadersReachTheServer) {
  TDownloadItem& item = owner.NewItem(ScriptedUrl("/echo"), L"echo.txt");
  item.methodType = 1;
  item.postData = "name=value&x=1";
  item.headers = L"X-Item: yes";
  ASSERT_TRUE(owner.RunAttempt());
  ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
  TEchoedRequest echo = ParseEcho(ReadBytes(item.fileName));
  EXPECT_EQ("POST /echo HTTP/1.1", echo.RequestLine);
  EXPECT_EQ("yes", echo.Value("X-Item"));
  EXPECT_EQ("name=value&x=1", echo.Body);
}

// ---- resuming a hidden partial file ---------------------------------------------------------

TEST_F(HttpTransfer, HiddenPartialIsResumedFromTheRollbackPoint) {
  const std::string served = Distinct(200000, 2);
  const std::wstring url = ServedDocument("resume.bin", served);
  const struct {
    size_t partial;
    int64_t from;
  } cases[] = {{100000, 95904}, {3000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.partial);
    TDownloadItem& item = owner.NewItem(url, L"resume.bin");
    // Bytes before the rollback point that differ from the server's show whether they were
    // kept; the tail inside the rollback is damaged and must be fetched again.
    std::string partial(c.partial, 'P');
    WriteHidden(item.fileName, partial);
    ASSERT_TRUE(owner.RunAttempt());
    EXPECT_EQ(isComplete, item.state) << WideToUtf8(item.text);
    EXPECT_EQ(0, owner.collisionsAsked);  // a hidden file is ours: no question
    EXPECT_TRUE(owner.LogHas(RequestLogLine(L"Range: bytes=" + std::to_wstring(c.from) + L"-")));
    EXPECT_TRUE(owner.LogHas(L"Response: 206 Partial Content"));
    std::string expected = std::string(static_cast<size_t>(c.from), 'P') + served.substr(static_cast<size_t>(c.from));
    EXPECT_EQ(expected, ReadBytes(item.fileName));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), AttributesOf(item.fileName));
    DeleteFileW(item.fileName.c_str());
  }
}

// ---- stopping -------------------------------------------------------------------------------

TEST_F(HttpTransfer, AbortKeepsThePartialFileHiddenCancelDeletesIt) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "Cancel" : "Abort");
    TDownloadItem& item = owner.NewItem(ScriptedUrl("/stall-body?len=100000&send=40000"), L"stopped.bin");
    item.Start(item.location);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !owner.progressLines.empty(); }, 10000));
    owner.Pump(500);  // the first part of the body reaches the file
    ASSERT_EQ(isRunning, item.state);
    if (cancel)
      item.Cancel();
    else
      item.Abort();
    ASSERT_TRUE(owner.WaitIdle(10000));
    EXPECT_EQ(isAborted, item.state);
    EXPECT_EQ(L"Aborted.", item.text);
    EXPECT_EQ(0, item.progress);
    if (cancel) {
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, AttributesOf(item.fileName));
    } else {
      ASSERT_TRUE(IsHidden(item.fileName));
      // What arrived stays for the next attempt, and nothing beyond it.
      EXPECT_EQ(PatternBytes(40000), ReadBytes(item.fileName));
      DeleteFileW(item.fileName.c_str());
    }
  }
}

TEST_F(HttpTransfer, CancelNeverDeletesAFileThatIsNotOurs) {
  // The server never answers; meanwhile a file of the user's appears under the target name.
  TDownloadItem& item = owner.NewItem(ScriptedUrl("/stall"), L"users.txt");
  item.Start(item.location);
  owner.Pump(300);
  WriteBytes(item.fileName, "the user's own");
  item.Cancel();
  ASSERT_TRUE(owner.WaitIdle(10000));
  EXPECT_EQ(isAborted, item.state);
  EXPECT_EQ("the user's own", ReadBytes(item.fileName));
}

TEST_F(HttpTransfer, AbortOfWaitingItems) {
  owner.retryNumber = 1;
  TDownloadItem& item = owner.NewItem(NginxUrl("/small.txt"), L"w.txt");
  item.SetState(isWaiting);
  item.Abort();
  EXPECT_EQ(isIdle, item.state);
  item.SetState(isRetryWait);
  item.Abort();
  EXPECT_EQ(isAborted, item.state);
  EXPECT_TRUE(item.Aborted);
}

TEST_F(HttpTransfer, ItemFreedWhileItsTransferRunsIsNeverReachedAgain) {
  TDownloadItem& item = owner.NewItem(ScriptedUrl("/stall-body?len=100000&send=1000"), L"freed.bin");
  item.Start(item.location);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !owner.progressLines.empty(); }, 10000));
  const std::wstring path = item.fileName;
  owner.item.reset();
  // The transfer ends on its own after the abort; its termination and progress find no item.
  owner.Pump(1500);
  EXPECT_TRUE(IsHidden(path));
  EXPECT_EQ(1000u, ReadBytes(path).size());
}

// ---- names ----------------------------------------------------------------------------------

TEST_F(HttpTransfer, PercentEscapedNamesAreDecodedWithinTheirFolder) {
  const struct {
    std::string served;     // the document's name on the server
    std::string requested;  // as the URL writes it
    std::wstring target;    // the item's file name (from the URL)
    std::wstring finished;  // the name it has when done
  } cases[] = {
      {"a b.zip", "a%20b.zip", L"a%20b.zip", L"a b.zip"},
      {"twice.txt", "twice.txt", L"%2541.txt", L"A.txt"},
      {"evil.txt", "evil.txt", L"..%5C..%5Cevil.txt", L"evil.txt"},
  };
  CreateDirectoryW(owner.folder.File(L"sub").c_str(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.served);
    WriteDocument(c.served, "content of " + c.served);
    TDownloadItem& item = owner.NewItem(NginxUrl("/http-tests/" + c.requested), L"sub\\" + c.target);
    ASSERT_TRUE(owner.RunAttempt());
    ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
    EXPECT_EQ(owner.folder.File(L"sub\\" + c.finished), item.fileName);
    EXPECT_EQ("content of " + c.served, ReadBytes(owner.folder.File(L"sub\\" + c.finished)));
  }
  EXPECT_FALSE(PathExists(owner.folder.File(L"evil.txt")));
}

TEST_F(HttpTransfer, ServerSuggestedNamesStayInTheTargetFolder) {
  const struct {
    std::wstring url;
    std::wstring expected;
  } cases[] = {
      {NginxUrl("/disposition"), L"suggested name.txt"},
      {RespondUrl("200 OK", {"Content-Disposition: attachment; filename=\"..\\..\\evil.txt\""}, "&body=evil"), L"evil.txt"},
      {RespondUrl("200 OK", {"Content-Disposition: attachment; filename=\"CON.txt\""}, "&body=dev"), L"_CON.txt"},
      // No name from the server: the redirect target names the file.
      {NginxUrl("/redirect/relative"), L"small.txt"},
  };
  CreateDirectoryW(owner.folder.File(L"in").c_str(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.expected));
    TDownloadItem& item = owner.NewItem(c.url, L"in\\from-url.bin");
    ASSERT_TRUE(owner.RunAttempt());
    ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
    EXPECT_EQ(owner.folder.File(L"in\\" + c.expected), item.fileName);
    EXPECT_TRUE(PathExists(item.fileName));
    EXPECT_FALSE(PathExists(owner.folder.File(L"in\\from-url.bin")));
    // The next attempt starts again from the first name.
    EXPECT_EQ(owner.folder.File(L"in\\from-url.bin"), item.fileNameOrg);
  }
  EXPECT_FALSE(PathExists(owner.folder.File(L"evil.txt")));
}

// The stream handler itself, with names no engine would pass on: whatever the server says, the
// file is made in the target folder.
TEST_F(HttpTransfer, StreamHandlerKeepsAnyServerNameInTheFolder) {
  const struct {
    std::string suggested;
    std::wstring expected;
  } cases[] = {
      {"..\\..\\evil.txt", L"evil.txt"},
      {"../../up.txt", L"up.txt"},
      {"C:\\Windows\\win.ini", L"win.ini"},
      {"NUL", L"_NUL"},
      {"trailing. . ", L"trailing"},
  };
  CreateDirectoryW(owner.folder.File(L"in").c_str(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    TDownloadItem& item = owner.NewItem(NginxUrl("/never-asked"), L"in\\from-url.bin");
    THTTPThread thread(THTTPThread::methodGet, nullptr, item.location);  // never started
    std::unique_ptr<TStream> stream;
    item.HTTPThreadGetResponseStream(thread, c.suggested, stream);
    ASSERT_TRUE(stream);
    stream.reset();
    EXPECT_EQ(owner.folder.File(L"in\\" + c.expected), item.fileName);
    EXPECT_TRUE(IsHidden(item.fileName));
    DeleteFileW(item.fileName.c_str());
  }
}

TEST_F(HttpTransfer, HtmlPageGetsAnHtmlExtensionUnlessNamedByTheServer) {
  const struct {
    std::wstring url;
    std::wstring target, expected;
  } cases[] = {
      {RespondUrl("200 OK", {"Content-Type: text/html"}, "&body=<p>"), L"page.php", L"page.html"},
      {RespondUrl("200 OK", {"Content-Type: text/html; charset=utf-8"}, "&body=<p>"), L"page.htm", L"page.htm"},
      {RespondUrl("200 OK", {"Content-Type: text/html", "Content-Disposition: attachment; filename=\"named.cgi\""},
                  "&body=<p>"),
       L"page.php", L"named.cgi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.expected));
    TDownloadItem& item = owner.NewItem(c.url, c.target);
    ASSERT_TRUE(owner.RunAttempt());
    ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
    EXPECT_EQ(owner.folder.File(c.expected), item.fileName);
    EXPECT_EQ("<p>", ReadBytes(item.fileName));
  }
}

TEST_F(HttpTransfer, NameIsKeptWhenTheItemRefusesChanges) {
  TDownloadItem& item = owner.NewItem(NginxUrl("/disposition"), L"mine.txt");
  item.acceptChangeName = false;
  ASSERT_TRUE(owner.RunAttempt());
  EXPECT_EQ(isComplete, item.state);
  EXPECT_EQ(owner.folder.File(L"mine.txt"), item.fileName);
}

// ---- existing targets -----------------------------------------------------------------------

TEST_F(HttpTransfer, ExistingTargetsAreSettledBeforeAnyByteIsWritten) {
  const std::wstring url = ServedDocument("exists.txt", "new content");
  const struct {
    const char* name;
    int choice;
    bool readOnly;
    int state;
    std::wstring text, finalName;
    std::string left;  // the bytes of the old file afterwards
  } cases[] = {
      {"declined", 0, false, isAborted, L"Already Exists.", L"exists.txt", "old"},
      {"overwrite", 1, false, isComplete, L"Download Complete.", L"exists.txt", ""},
      {"numbered", 2, false, isComplete, L"Download Complete.", L"exists (2).txt", "old"},
      {"read-only", 1, true, isAborted, L"ReadOnly File.", L"exists.txt", "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDownloadItem& item = owner.NewItem(url, L"exists.txt");
    const std::wstring old = owner.folder.File(L"exists.txt");
    WriteBytes(old, "old");
    if (c.readOnly) SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_READONLY);
    owner.collisionChoice = c.choice;
    owner.RunAttempt();
    ASSERT_TRUE(owner.WaitIdle());
    EXPECT_EQ(c.state, item.state);
    EXPECT_EQ(c.text, item.text);
    EXPECT_EQ(owner.folder.File(c.finalName), item.fileName);
    if (c.state == isComplete) EXPECT_EQ("new content", ReadBytes(item.fileName));
    if (!c.left.empty()) EXPECT_EQ(c.left, ReadBytes(old));
    SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(old.c_str());
    DeleteFileW(item.fileName.c_str());
  }
}

TEST_F(HttpTransfer, TargetNamedByTheResponseIsAFolderOrReadOnly) {
  CreateDirectoryW(owner.folder.File(L"suggested name.txt").c_str(), nullptr);
  TDownloadItem& item = owner.NewItem(NginxUrl("/disposition"), L"first.txt");
  ASSERT_TRUE(owner.RunAttempt());
  EXPECT_EQ(isAborted, item.state);
  EXPECT_EQ(L"Folder Object.", item.text);
  EXPECT_FALSE(PathExists(owner.folder.File(L"first.txt")));
  RemoveDirectoryW(owner.folder.File(L"suggested name.txt").c_str());

  WriteBytes(owner.folder.File(L"suggested name.txt"), "kept");
  SetFileAttributesW(owner.folder.File(L"suggested name.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  TDownloadItem& second = owner.NewItem(NginxUrl("/disposition"), L"first.txt");
  ASSERT_TRUE(owner.RunAttempt());
  EXPECT_EQ(isAborted, second.state);
  EXPECT_EQ(L"ReadOnly File.", second.text);
  EXPECT_EQ("kept", ReadBytes(owner.folder.File(L"suggested name.txt")));
  SetFileAttributesW(owner.folder.File(L"suggested name.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(HttpTransfer, TargetThatCannotBeCreatedFailsWithTheSystemsReason) {
  WriteBytes(owner.folder.File(L"plain-file"), "x");
  // A folder level that is a file: the folder cannot be made.
  TDownloadItem& item = owner.NewItem(NginxUrl("/small.txt"), L"plain-file\\sub\\small.txt");
  ASSERT_TRUE(owner.RunAttempt());
  EXPECT_EQ(isFailed, item.state);
  EXPECT_FALSE(item.text.empty());
  EXPECT_NE(L"ResultCode = 10", item.text);
}

// ---- failures -------------------------------------------------------------------------------

TEST_F(HttpTransfer, NotFoundWithoutRetriesFailsWithTheReasonPhrase) {
  owner.retryNumber = 0;
  TDownloadItem& item = owner.NewItem(NginxUrl("/http-tests/no-such-file.bin"), L"missing.bin");
  ASSERT_TRUE(owner.RunAttempt());
  EXPECT_EQ(isFailed, item.state);
  EXPECT_EQ(L"Not Found", item.text);
  EXPECT_EQ(0, item.progress);
  EXPECT_FALSE(PathExists(item.fileName));
  EXPECT_TRUE(owner.LogHas(L"Response: 404 Not Found"));
}

TEST_F(HttpTransfer, UnknownMethodSendsNothingAndFails) {
  owner.retryNumber = 3;
  TDownloadItem& item = owner.NewItem(ScriptedUrl("/echo"), L"never.txt");
  item.methodType = 2;  // beyond GET and POST: the thread makes no request
  ASSERT_TRUE(owner.RunAttempt());
  EXPECT_EQ(isFailed, item.state);
  EXPECT_EQ(L"ResultCode = 0", item.text);
  EXPECT_FALSE(owner.LogHas(L"OK: OK"));  // no request was logged
  EXPECT_FALSE(PathExists(item.fileName));
}

TEST_F(HttpTransfer, RefusedConnectionRetriesThenFails) {
  owner.retryNumber = 1;
  owner.retryWaitTime = 2;
  // Nobody listens on port 1 of the loopback.
  TDownloadItem& item = owner.NewItem(L"http://127.0.0.1:1/file.bin", L"refused.bin");
  item.SetState(isWaiting);
  item.StartQueued();
  ASSERT_TRUE(owner.WaitIdle());
  EXPECT_EQ(isRetryWait, item.state);
  EXPECT_EQ(1, item.RetryCount);
  EXPECT_EQ(L"Waiting to retry...", item.text);
  EXPECT_TRUE(owner.LogHas(L"ChangeState: Waiting to retry..."));
  EXPECT_EQ(2, item.RetryCountdown);
  // The scheduler's ticks: the first counts down, the second starts the next attempt.
  item.StartQueued();
  EXPECT_EQ(isRetryWait, item.state);
  EXPECT_EQ(1u, owner.threadURLs.size());
  item.StartQueued();
  ASSERT_TRUE(owner.WaitIdle());
  EXPECT_EQ(2u, owner.threadURLs.size());
  EXPECT_EQ(isFailed, item.state);  // the retries are used up
  EXPECT_EQ(L"ResultCode = 500", item.text);
  EXPECT_FALSE(PathExists(item.fileName));
}

TEST_F(HttpTransfer, RestartAsFtpHappensOnceWhenNoFtpThreadComes) {
  // The redirect leads to ftp:, which this factory still answers with an HTTP thread.
  owner.httpForEverything = true;
  TDownloadItem& item = owner.NewItem(ScriptedUrl("/hop/x?code=302&to=" + QueryEscape("ftp://127.0.0.1:1/f.bin")), L"f.bin");
  ASSERT_TRUE(owner.RunAttempt());
  ASSERT_EQ(2u, owner.threadURLs.size());
  EXPECT_EQ(L"ftp://127.0.0.1:1/f.bin", owner.threadURLs[1]);
  EXPECT_EQ(L"ftp://127.0.0.1:1/f.bin", item.RequestURL);
  EXPECT_EQ(isFailed, item.state);
  EXPECT_NE(std::wstring::npos, item.text.find(L"ftp")) << WideToUtf8(item.text);
}

// A body that breaks off leaves a hidden partial file of exactly the bytes that came and a
// retry; the next attempt resumes it with a range and the file ends byte-exact.
TEST_F(HttpTransfer, BrokenBodyIsKeptAndResumedByTheNextAttempt) {
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"reset", "/reset?len=60000&send=30000"},
      {"closed short of its length", "/close-early?len=60000&send=30000"},
      {"stalled", "/stall-body?len=60000&send=30000"},
  };
  const std::wstring whole = ServedDocument("pattern.bin", PatternBytes(60000));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    owner.retryNumber = 3;
    owner.retryWaitTime = 1;
    owner.timeoutMs = 1500;  // the stall ends by the timeout
    TDownloadItem& item = owner.NewItem(ScriptedUrl(c.path), L"broken.bin");
    ASSERT_TRUE(owner.RunAttempt(20000));
    EXPECT_EQ(isRetryWait, item.state);
    EXPECT_TRUE(owner.LogHas(L"ChangeState: Waiting to retry..."));
    ASSERT_TRUE(IsHidden(item.fileName));
    EXPECT_EQ(PatternBytes(30000), ReadBytes(item.fileName));

    // The same resource from a server that answers ranges.
    item.location = whole;
    item.StartQueued();
    ASSERT_TRUE(owner.WaitIdle());
    EXPECT_EQ(isComplete, item.state) << WideToUtf8(item.text);
    EXPECT_TRUE(owner.LogHas(RequestLogLine(L"Range: bytes=25904-")));
    EXPECT_EQ(PatternBytes(60000), ReadBytes(item.fileName));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), AttributesOf(item.fileName));
    DeleteFileW(item.fileName.c_str());
  }
}

TEST_F(HttpTransfer, FullDiskFailsAndKeepsThePartialFile) {
  // The fixture mounts a 512 KiB file system where the machine allows it and leaves a marker.
  const char* mount = std::getenv("QUARROW_SMALL_DISK");
  std::wstring folder = mount ? L"Z:" + AnsiToWide(mount) : L"";
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  if (folder.empty() || !PathExists(folder + L"\\mounted"))
    GTEST_SKIP() << "no small file system could be mounted here (the fixture needs mount rights): full-disk case not run";
  const std::wstring target = folder + L"\\full.bin";
  DeleteFileW(target.c_str());
  // No length announced: nothing is reserved ahead, the bytes go to disk until it is full.
  owner.retryNumber = 2;
  TDownloadItem& item = owner.NewItem(ScriptedUrl("/stall-body?len=2000000&send=2000000&nocl=1"), L"unused");
  item.fileName.clear();
  item.fileNameOrg.clear();
  item.SetFileName(target);
  ASSERT_TRUE(owner.RunAttempt());
  EXPECT_EQ(isFailed, item.state);
  EXPECT_FALSE(item.text.empty());
  EXPECT_TRUE(IsHidden(target));  // what fitted stays for a later attempt
  EXPECT_GT(ReadBytes(target).size(), 0u);
  EXPECT_EQ(PatternBytes(ReadBytes(target).size()), ReadBytes(target));
  DeleteFileW(target.c_str());
}

// ---- progress -------------------------------------------------------------------------------

TEST_F(HttpTransfer, ProgressLineAtMostOnceASecondAndAlwaysAtTheEnd) {
  // One byte every 40 ms for about three seconds: the thread reports far more often.
  TDownloadItem& item = owner.NewItem(ScriptedUrl("/drip?len=80&delay=40"), L"drip.bin");
  ASSERT_TRUE(owner.RunAttempt());
  ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
  ASSERT_GE(owner.progressLines.size(), 3u);
  ASSERT_LE(owner.progressLines.size(), 6u);
  for (size_t i = 1; i + 1 < owner.progressLines.size(); ++i)
    EXPECT_GE(owner.progressLines[i] - owner.progressLines[i - 1], 1000u) << "line " << i;
  EXPECT_EQ(80, item.LastPosition);  // the final position was shown
  EXPECT_EQ(100, item.progress);
}

TEST_F(HttpTransfer, ProgressFiguresFromTheTemplate) {
  TDownloadItem item(nullptr);
  owner.NewItem(NginxUrl("/small.txt"), L"p.bin");
  item.OnGetValue = owner.item->OnGetValue;
  owner.progressTemplate = L"%dls% of %tds% %uni1% at %spd% %uni2%/s, %rem% left; %dls%";
  THTTPThread idle(THTTPThread::methodGet, nullptr, L"http://127.0.0.1/");  // never started
  item.StartTick = GetTickCount() - 10000;
  item.HTTPThreadProgress(idle, 10240, 10240 + 3724 * 1024);
  EXPECT_EQ(L"0.01 of 3.65 MB at 1 KB/s, 1:02:05 left; %dls%", item.stateText);
  EXPECT_EQ(0, item.progress);
  EXPECT_EQ(10240, item.LastPosition);
  EXPECT_TRUE(item.NeedsRepaint);
  // Within the second: skipped, unless it is the end.
  item.HTTPThreadProgress(idle, 20480, 10240 + 3724 * 1024);
  EXPECT_EQ(10240, item.LastPosition);
  item.HTTPThreadProgress(idle, 3823616, 3823616);
  EXPECT_EQ(3823616, item.LastPosition);
  EXPECT_EQ(3823616 - 10240, item.LastDelta);
  EXPECT_EQ(100, item.progress);
  // No size known: nothing changes.
  item.HTTPThreadProgress(idle, 5, 0);
  EXPECT_EQ(3823616, item.LastPosition);
}

TEST_F(HttpTransfer, ServerTimeStampsTheFileWhenAsked) {
  WriteDocument("stamped.txt", "time");
  // An old, odd-second time on the served document: nginx sends it as Last-Modified.
  {
    HANDLE file = CreateFileW(DocumentPath("stamped.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    SYSTEMTIME st = {2001, 2, 0, 3, 4, 5, 7, 0};
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    SetFileTime(file, nullptr, nullptr, &ft);
    CloseHandle(file);
  }
  for (bool stamping : {true, false}) {
    SCOPED_TRACE(stamping);
    owner.timeStamping = stamping;
    TDownloadItem& item = owner.NewItem(NginxUrl("/http-tests/stamped.txt"), L"stamped.txt");
    ASSERT_TRUE(owner.RunAttempt());
    ASSERT_EQ(isComplete, item.state);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(item.fileName.c_str(), GetFileExInfoStandard, &data));
    SYSTEMTIME written;
    FileTimeToSystemTime(&data.ftLastWriteTime, &written);
    if (stamping) {
      EXPECT_EQ(2001, written.wYear);
      EXPECT_EQ(3, written.wDay);
      EXPECT_EQ(4, written.wHour);
      EXPECT_EQ(5, written.wMinute);
      EXPECT_EQ(6, written.wSecond);  // two-second resolution
    } else {
      EXPECT_GT(written.wYear, 2001);
    }
    DeleteFileW(item.fileName.c_str());
  }
}

TEST_F(HttpTransfer, GzipBodyIsDecodedWithANotice) {
  TDownloadItem& item = owner.NewItem(NginxUrl("/gzip/text.txt"), L"text.txt");
  item.headers = L"Accept-Encoding: gzip";
  ASSERT_TRUE(owner.RunAttempt());
  ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
  EXPECT_EQ(DocumentBytes("text.txt"), ReadBytes(item.fileName));
  ASSERT_FALSE(owner.textsSeen.empty());
  EXPECT_EQ(L"Decompressing...", owner.textsSeen.back());
}

// ---- the page archive -----------------------------------------------------------------------

TEST_F(HttpTransfer, HtmlPageKeptAsArchiveGoesToTheArchiveThread) {
  owner.saveHtmlAsMhtml = true;
  CreateDirectoryW(owner.folder.File(L"pages").c_str(), nullptr);
  TDownloadItem& item = owner.NewItem(NginxUrl("/archive-site/sjis.html"), L"pages\\sjis.html");
  std::vector<std::pair<int, std::wstring>> handOver;  // state and text when the archive began
  item.Start(item.location);
  ASSERT_TRUE(ProcessMessagesUntil(
      [&] {
        if (owner.threadURLs.size() == 2 && handOver.empty()) handOver.emplace_back(item.state, item.text);
        return item.IsIdle();
      },
      30000));
  ASSERT_EQ(2u, owner.threadURLs.size());
  ASSERT_EQ(1u, handOver.size());
  EXPECT_EQ(isRunning, handOver[0].first);
  EXPECT_EQ(L"Downloading.", handOver[0].second);
  EXPECT_EQ(isComplete, item.state) << WideToUtf8(item.text);
  EXPECT_EQ(owner.folder.File(L"pages\\sjis.mht"), item.fileName);
  std::string archive = ReadBytes(item.fileName);
  EXPECT_EQ(0, archive.compare(0, 6, "From: "));
  EXPECT_NE(std::string::npos, archive.find("Content-Location: " + WideToUtf8(item.location)));
  EXPECT_FALSE(PathExists(owner.folder.File(L"pages\\sjis.html")));
  // Every state change of the attempt: no second start, no failure on the way.
  EXPECT_EQ((std::vector<int>{isPreparing, isRunning, isComplete}), owner.states);
}

TEST_F(HttpTransfer, ArchiveThatFailsGivesItsReason) {
  owner.saveHtmlAsMhtml = true;
  // A page whose archive cannot be written: its name is taken by a folder.
  CreateDirectoryW(owner.folder.File(L"taken.mht").c_str(), nullptr);
  TDownloadItem& item = owner.NewItem(NginxUrl("/archive-site/sjis.html"), L"taken.html");
  ASSERT_TRUE(owner.RunAttempt());
  EXPECT_EQ(isFailed, item.state);
  EXPECT_FALSE(item.text.empty());
  EXPECT_NE(L"Download Complete.", item.text);
  EXPECT_TRUE(owner.LogHas(L"ChangeState: " + item.text));
}
