#include "net/ftp/FTPThread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/FileStream.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "net/ftp/tests/FtpTestSupport.h"
#include "tests/peers/PeerConfig.h"
#include "tests/support/TempFolder.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::wstring FtpUrl(const std::string& path, const std::string& userInfo = "",
                    const char* portKey = "FTP_PORT") {
  return AnsiToWide("ftp://" + userInfo + "127.0.0.1:" + FtpPort(portKey) + path);
}

// The login's resume probe sends REST too; the retrieval's own data connection is the last.
bool NoRestForTheRetrieval(const std::string& sent) {
  // Monitor lines are joined with "\n", not CRLF. After the last PASV, RETR must appear and REST
  // must not.
  size_t lastPasv = sent.rfind("PASV\n");
  return lastPasv != std::string::npos && sent.find("REST ", lastPasv) == std::string::npos &&
         Contains(sent.substr(lastPasv), "RETR ");
}

// What the GUI thread saw of one transfer.
struct TObserved {
  std::string sent, received;  // the monitor lines, each with "\n"
  // Each progress report as a (position, total) pair, in arrival order.
  std::vector<std::pair<int64_t, int64_t>> progress;
  // Counts events that ran on any thread other than the main one; WaitForEnd expects 0.
  int offGuiThread = 0;
  bool terminated = false;
  int result = -1;
  int resultCode = 0;
  std::string resultString;
  std::wstring errorText;
  // Stays -1 until the terminate handler copies RemoteTime, so a reported 0 can be told apart from
  // no report.
  TDateTime remoteTime = -1;
  std::wstring fatal;
};

// The test's main thread plays the GUI thread.
class FTPThreadTest : public ::testing::Test {
protected:
  TSynchronizer synchronizer_;
  // Id of the thread that builds the fixture, which is also the one that waits for events.
  const DWORD gui_ = GetCurrentThreadId();
  // Incremented by each TCountedThread destructor, so WaitForEnd can tell that the launched thread
  // was freed.
  std::atomic<int> freed_{0};
  TObserved seen_;

  class TCountedThread : public TFTPThread {
  public:
    TCountedThread(const std::wstring& url, std::atomic<int>& freed) : TFTPThread(url), freed_(freed) {}
    ~TCountedThread() override { ++freed_; }

  private:
    std::atomic<int>& freed_;
  };

  // Configured as the thread factory and the item do: anonymous user from the options, the
  // classic data-connection commands, the output stream.
  std::unique_ptr<TCountedThread> Make(const std::wstring& url, std::unique_ptr<TStream> stream) {
    auto thread = std::make_unique<TCountedThread>(url, freed_);
    TFTPSend& client = *thread->Client;
    client.UserName = "anonymous";
    client.Password = "quarrow@example.invalid";
    client.Timeout = 5000;
    client.PassiveMode = true;
    client.ForceOldPort = true;
    client.DataStream = std::move(stream);
    // OnMonitor delivers a batch: MonitorLines holds the lines, and MonitorWriting tells whether
    // they were sent or received.
    thread->OnMonitor = [this](TFTPThread& sender) {
      if (GetCurrentThreadId() != gui_) ++seen_.offGuiThread;
      for (const std::string& line : sender.MonitorLines)
        (sender.MonitorWriting ? seen_.sent : seen_.received) += line + "\n";
    };
    thread->OnProgress = [this](TFTPThread&, int64_t position, int64_t total) {
      if (GetCurrentThreadId() != gui_) ++seen_.offGuiThread;
      seen_.progress.emplace_back(position, total);
    };
    thread->OnTerminate = [this](TThread& sender) {
      auto& ftp = static_cast<TFTPThread&>(sender);
      seen_.terminated = true;
      seen_.result = ftp.ReturnValue;
      seen_.resultCode = ftp.Client->ResultCode;
      seen_.resultString = ftp.Client->ResultString;
      seen_.errorText = ftp.Client->LastErrorDesc();
      seen_.remoteTime = ftp.RemoteTime;
      seen_.fatal = ftp.FatalException();
      // Releasing the stream here destroys a TKeptStream, which is the moment its bytes reach the
      // test's string.
      ftp.Client->DataStream.reset();  // the item closes its file here
    };
    return thread;
  }

  TFTPThread* Start(std::unique_ptr<TCountedThread> thread) {
    // Ownership passes to TThread::Launch. The returned raw pointer serves only to call Abort
    // while the thread runs.
    return TThread::Launch(std::move(thread));
  }
  void WaitForEnd(unsigned long timeoutMs = 60000) {
    // Waits for both the terminate event and the thread object's destruction, so the later checks
    // see final state. The 60 s default makes a stuck thread fail the test rather than hang it.
    ASSERT_TRUE(ProcessMessagesUntil([&] { return seen_.terminated && freed_ > 0; }, timeoutMs));
    EXPECT_EQ(0, seen_.offGuiThread);
  }
  void Run(std::unique_ptr<TCountedThread> thread) {
    Start(std::move(thread));
    WaitForEnd();
  }
};

// A memory stream that hands its bytes to the test when the item closes it.
class TKeptStream : public TMemoryStream {
public:
  TKeptStream(std::string bytes, std::string& out) : TMemoryStream(std::move(bytes)), out_(out) {}
  // Copies the bytes out on destruction, because the terminate handler frees the stream before the
  // test can look at it.
  ~TKeptStream() override { out_ = Bytes(); }

private:
  std::string& out_;
};

TEST_F(FTPThreadTest, UrlCredentialsReplaceTheAnonymousLogin) {
  std::string user = TPeerConfig::Get().Value("FTP_USER");
  std::string pass = TPeerConfig::Get().Value("FTP_PASS");
  std::string file;
  Run(Make(FtpUrl("/secret.txt", user + ":" + pass + "@"), std::make_unique<TKeptStream>("", file)));
  EXPECT_EQ(TFTPThread::resultSucceeded, seen_.result) << seen_.resultString;
  EXPECT_EQ("only for the local user\n", file);
  // USER and PASS from the URL replace the anonymous login. PASS is masked, and the password
  // appears nowhere in the sent text.
  EXPECT_TRUE(Contains(seen_.sent, "USER " + user + "\nPASS ****\n")) << seen_.sent;
  EXPECT_FALSE(Contains(seen_.sent, pass));
  EXPECT_FALSE(Contains(seen_.sent, "CWD"));  // a file at the root needs no folder change
}

TEST_F(FTPThreadTest, WithoutUrlCredentialsTheConfiguredAnonymousUserLogsIn) {
  std::string file;
  auto thread = Make(FtpUrl("/pub/x/big.bin"), std::make_unique<TKeptStream>("", file));
  thread->Client->UserName = "ftp";  // vsftpd's other anonymous name, as an option may give
  Run(std::move(thread));
  EXPECT_EQ(TFTPThread::resultSucceeded, seen_.result) << seen_.resultString;
  EXPECT_TRUE(Contains(seen_.sent, "USER ftp\nPASS ****\n")) << seen_.sent;
  EXPECT_TRUE(Contains(seen_.sent, "CWD /pub/x/\n"));
  EXPECT_TRUE(file == FtpFile("anon/pub/x/big.bin"));
  // the listing's time of the file; vsftpd lists recent files with their time of day
  TDateTime expected = 0;
  ASSERT_TRUE(TryParseDateTime(AnsiToWide(TPeerConfig::Get().Value("FTP_RECENT_TIME")), expected));
  EXPECT_DOUBLE_EQ(expected, seen_.remoteTime);
  ASSERT_FALSE(seen_.progress.empty());
  // The first progress report already carries the full size, 3145735 bytes, as its total.
  EXPECT_EQ(3145735, seen_.progress.front().second);
  // Positions never go backwards from one report to the next.
  for (size_t i = 1; i < seen_.progress.size(); ++i)
    EXPECT_LE(seen_.progress[i - 1].first, seen_.progress[i].first);
}

TEST_F(FTPThreadTest, JapaneseNameWithBlanksIsFetchedAndFoundInTheListing) {
  std::string file;
  Run(Make(FtpUrl("/pub/") + L"日本語 の ファイル.txt", std::make_unique<TKeptStream>("", file)));
  EXPECT_EQ(TFTPThread::resultSucceeded, seen_.result) << seen_.resultString;
  EXPECT_EQ("japanese name\n", file);
  EXPECT_GT(seen_.remoteTime, 0);
}

TEST_F(FTPThreadTest, PartialOf40000BytesIsCutTo7232AndResumed) {
  std::string source = FtpFile("anon/root.bin");
  // The last 32 KiB of the partial are damaged; they are fetched again.
  std::string partial = source.substr(0, 7232) + std::string(40000 - 7232, '\xee');
  std::string file;
  Run(Make(FtpUrl("/root.bin"), std::make_unique<TKeptStream>(partial, file)));
  EXPECT_EQ(TFTPThread::resultSucceeded, seen_.result) << seen_.resultString;
  // 40000 - 32768 = 7232, so the cut lands exactly where the damaged bytes begin: REST 7232
  // precedes RETR, and the fetched rest overwrites them.
  EXPECT_TRUE(Contains(seen_.sent, "REST 7232\nRETR root.bin\n")) << seen_.sent;
  EXPECT_TRUE(file == source);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2021, 3, 4, 0, 0, 0, 0), seen_.remoteTime);  // a year, no time
}

TEST_F(FTPThreadTest, PartialBelow32KiBIsFetchedFromTheStartWithoutRest) {
  std::string file;
  // 32767 bytes is one short of 32 KiB. Cutting 32768 bytes leaves nothing to keep, so the fetch
  // starts over without REST.
  Run(Make(FtpUrl("/root.bin"), std::make_unique<TKeptStream>(std::string(32767, '\xee'), file)));
  EXPECT_EQ(TFTPThread::resultSucceeded, seen_.result) << seen_.resultString;
  EXPECT_TRUE(NoRestForTheRetrieval(seen_.sent)) << seen_.sent;
  EXPECT_TRUE(file == FtpFile("anon/root.bin"));
}

TEST_F(FTPThreadTest, ServerWithoutRestGetsTheWholeFileFromZero) {
  std::string source = FtpFile("scripted/big.bin");
  std::string file;
  // The local part is a correct 100000-byte prefix, yet this server lacks REST, so the whole file
  // must come from zero.
  Run(Make(FtpUrl("/big.bin", "", "FTP_SCRIPTED_PORT"),
           std::make_unique<TKeptStream>(source.substr(0, 100000), file)));
  EXPECT_EQ(TFTPThread::resultSucceeded, seen_.result) << seen_.resultString;
  EXPECT_TRUE(NoRestForTheRetrieval(seen_.sent)) << seen_.sent;
  EXPECT_TRUE(file == source);
  // the DOS listing gives the time too
  TDateTime expected = 0;
  ASSERT_TRUE(TryParseDateTime(AnsiToWide(TPeerConfig::Get().Value("FTP_RECENT_TIME")), expected));
  EXPECT_DOUBLE_EQ(expected, seen_.remoteTime);
}

TEST_F(FTPThreadTest, FileMissingFromAGarbageListingStillArrivesWithoutATime) {
  std::string file;
  Run(Make(FtpUrl("/garbage/big.bin", "", "FTP_SCRIPTED_PORT"),
           std::make_unique<TKeptStream>("", file)));
  EXPECT_EQ(TFTPThread::resultSucceeded, seen_.result) << seen_.resultString;
  // With no listing entry for the file, RemoteTime is 0, not the -1 that means no report at all.
  EXPECT_EQ(0, seen_.remoteTime);
  EXPECT_TRUE(file == FtpFile("scripted/garbage/big.bin"));
}

// Failures end with result 1 and a reason the item can show.
struct TFailureCase {
  const char* portKey;
  const char* path;
  int resultCode;
};

class FTPThreadFailure : public FTPThreadTest, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(FTPThreadFailure, EndsWithResult1AndAReason) {
  const TFailureCase& c = GetParam();
  Run(Make(FtpUrl(c.path, "", c.portKey), std::make_unique<TMemoryStream>()));
  EXPECT_EQ(TFTPThread::resultFailed, seen_.result);
  EXPECT_EQ(c.resultCode, seen_.resultCode);
  // The reason may come from either ResultString or LastErrorDesc. An empty fatal text shows the
  // failure was handled inside the thread rather than thrown out of it.
  EXPECT_TRUE(!seen_.resultString.empty() || !seen_.errorText.empty());
  EXPECT_TRUE(seen_.fatal.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Peers, FTPThreadFailure,
    ::testing::Values(TFailureCase{"FTP_PORT", "/pub/x/missing.bin", 550},
                      TFailureCase{"FTP_PORT", "/no/such/folder/f.bin", 550},
                      TFailureCase{"FTP_GREETING_421_PORT", "/f.bin", 421},
                      TFailureCase{"FTP_SCRIPTED_PORT", "/refuse/big.bin", WSAECONNREFUSED},
                      TFailureCase{"FTP_SCRIPTED_PORT", "/halfway/big.bin", 0},
                      TFailureCase{"FTP_SCRIPTED_PORT", "/nonsense/big.bin", 0},
                      TFailureCase{"FTP_SCRIPTED_PORT", "/hugeline/big.bin", WSAEMSGSIZE}),
    [](const ::testing::TestParamInfo<TFailureCase>& info) {
      // For example, FTP_PORT with /pub/x/missing.bin gives FTP_PORT_pub_x_missing_bin.
      std::string name = std::string(info.param.portKey) + info.param.path;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(FTPThreadTest, RefusedLoginEndsWithResult1) {
  Run(Make(FtpUrl("/big.bin", "nobody-here:x@", "FTP_SCRIPTED_PORT"), std::make_unique<TMemoryStream>()));
  EXPECT_EQ(TFTPThread::resultFailed, seen_.result);
  EXPECT_EQ(530, seen_.resultCode);
}

class TFullStream : public TMemoryStream {
public:
  // Only Write throws here, so the failure comes when data arrives for the non-empty root.bin.
  size_t Write(const void*, size_t) override { throw EStreamError(L"ディスクがいっぱいです"); }
};

TEST_F(FTPThreadTest, StoringFailureIsResult12ForTheItem) {
  Run(Make(FtpUrl("/root.bin"), std::make_unique<TFullStream>()));
  EXPECT_EQ(TFTPThread::resultFailed, seen_.result);
  EXPECT_EQ(TFTPSend::resultStoreFailed, seen_.resultCode);
  EXPECT_EQ(WideToAnsi(L"ディスクがいっぱいです"), seen_.resultString);
}

TEST_F(FTPThreadTest, ProgressHandlerThatRaisesFailsTheThreadNotTheDisk) {
  auto thread = Make(FtpUrl("/pub/x/big.bin"), std::make_unique<TMemoryStream>());
  // This replaces Make's handler, so no progress is recorded. The exception must end the thread
  // with its fatal text, and ResultCode must not report a storing failure.
  thread->OnProgress = [](TFTPThread&, int64_t, int64_t) { throw EStreamError(L"boom"); };
  Run(std::move(thread));
  EXPECT_EQ(TFTPThread::resultFailed, seen_.result);
  EXPECT_NE(TFTPSend::resultStoreFailed, seen_.resultCode);
  EXPECT_EQ(L"TFTPThread.Execute;", seen_.fatal);
}

TEST_F(FTPThreadTest, AbortDuringTheTransferEndsWithResult2Promptly) {
  auto thread = Make(FtpUrl("/stall/big.bin", "", "FTP_SCRIPTED_PORT"), std::make_unique<TMemoryStream>());
  thread->Client->Timeout = 60000;
  TFTPThread* running = Start(std::move(thread));
  // Abort once the retrieval has been asked for.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Contains(seen_.sent, "RETR big.bin"); }, 10000));
  ULONGLONG began = GetTickCount64();
  running->Abort();
  WaitForEnd(10000);
  // The 60 s timeout would keep the thread waiting, so ending within 4 s shows the abort cut the
  // wait short.
  EXPECT_LT(GetTickCount64() - began, 4000u);
  EXPECT_EQ(TFTPThread::resultAborted, seen_.result);
  EXPECT_TRUE(Contains(seen_.sent, "ABOR\nQUIT\n")) << seen_.sent;
}

TEST_F(FTPThreadTest, AbortBeforeTheStartIsNotLost) {
  auto thread = Make(FtpUrl("/root.bin"), std::make_unique<TMemoryStream>());
  // Abort comes before Launch; the thread must still end as aborted.
  thread->Abort();
  Run(std::move(thread));
  EXPECT_EQ(TFTPThread::resultAborted, seen_.result);
}

// Beyond 4 GiB: the server's file is sparse but for its last 256 KiB, the local partial is
// sparse; only the tail travels.
TEST_F(FTPThreadTest, SparseFileOver4GiBResumesPast2To32) {
  const int64_t size = std::stoll(TPeerConfig::Get().Value("FTP_HUGE_SIZE"));
  // The partial is 100000 bytes short, and resume backs off 32768 more. So resumeAt = size -
  // 132768, which must lie above 2^32 for the test to exercise offsets past 32 bits.
  const int64_t partial = size - 100000;
  const int64_t resumeAt = partial - 32768;
  ASSERT_GT(resumeAt, int64_t(1) << 32);
  TTempFolder folder;
  std::wstring path = folder.File(L"huge.bin");
  {
    auto stream = std::make_unique<TFileStream>(path, TFileMode::Create);
    // SetSize gives the partial its full length without writing any data into it.
    stream->SetSize(partial);
    Run(Make(FtpUrl("/huge/huge.bin"), std::move(stream)));
  }
  EXPECT_EQ(TFTPThread::resultSucceeded, seen_.result) << seen_.resultString;
  EXPECT_TRUE(Contains(seen_.sent, "REST " + std::to_string(resumeAt) + "\n")) << seen_.sent;
  // The first report's total must be the full size beyond 4 GiB, so progress values travel as
  // 64-bit.
  EXPECT_EQ(size, seen_.progress.empty() ? 0 : seen_.progress.front().second);
  TFileStream local(path, TFileMode::OpenRead);
  TFileStream remote(FtpFilePath("anon/huge/huge.bin"), TFileMode::OpenRead);
  ASSERT_EQ(size, local.Size());
  // Only bytes from resumeAt onwards are compared, 132768 in all; the earlier bytes never
  // travelled.
  const size_t tail = static_cast<size_t>(size - resumeAt);
  std::string got(tail, '\0'), expected(tail, '\0');
  local.SetPosition(resumeAt);
  local.ReadBuffer(&got[0], tail);
  remote.SetPosition(resumeAt);
  remote.ReadBuffer(&expected[0], tail);
  EXPECT_TRUE(got == expected);
}

}  // namespace
