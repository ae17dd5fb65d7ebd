// A download item fetching over FTP from the bench's vsftpd and scripted pyftpdlib server, end
// to end: the item, its owner's callbacks, the real FTP thread, real files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/FileStream.h"
#include "common/TextCodec.h"
#include "download/item/DownloadItem.h"
#include "download/item/tests/TransferTestOwner.h"
#include "net/ftp/tests/FtpTestSupport.h"
#include "tests/peers/PeerConfig.h"
#include "tests/support/TempFolder.h"

namespace {

std::wstring FtpUrl(const char* portKey, const std::string& path) {
  return AnsiToWide("ftp://127.0.0.1:" + FtpPort(portKey) + path);
}

class FtpTransfer : public ::testing::Test {
protected:
  TTransferTestOwner owner;
};

}  // namespace

TEST_F(FtpTransfer, FileArrivesWholeHiddenWhileRunningWithTheListingsTime) {
  owner.timeStamping = true;
  TDownloadItem& item = owner.NewItem(FtpUrl("FTP_PORT", "/pub/x/big.bin"), L"big.bin");
  ASSERT_TRUE(owner.RunAttempt());
  ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
  EXPECT_EQ(L"Download Complete.", item.text);
  EXPECT_EQ(100, item.progress);
  EXPECT_TRUE(item.stateText.empty());
  EXPECT_EQ(FtpFile("anon/pub/x/big.bin"), ReadBytes(item.fileName));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), AttributesOf(item.fileName));
  ASSERT_FALSE(owner.targetAttributes.empty());
  for (DWORD attributes : owner.targetAttributes) EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  // The control traffic in the log: our commands open "Request", the server's replies "Response".
  EXPECT_TRUE(owner.LogHas(L"Request: USER anonymous"));
  EXPECT_TRUE(owner.LogHas(L"Request: PASS ****"));
  EXPECT_TRUE(owner.LogHas(L"Request: RETR big.bin"));
  EXPECT_TRUE(owner.LogHas(L"Request: PASV"));  // the classic data-connection command
  // Replies that follow replies go below the open "Response" entry: "150" opens, "226" follows.
  std::vector<std::wstring> lines = owner.LogLines();
  bool sawFinal = false;
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i].rfind(L"ResponseData: 226", 0) == 0) sawFinal = lines[i - 1].rfind(L"Response: 150", 0) == 0;
  EXPECT_TRUE(sawFinal);
  // The listing's time (UTC) on the file: ten days ago at 13:57.
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(item.fileName.c_str(), GetFileExInfoStandard, &data));
  SYSTEMTIME written;
  FileTimeToSystemTime(&data.ftLastWriteTime, &written);
  const std::string recent = TPeerConfig::Get().Value("FTP_RECENT_TIME");  // "yyyy-mm-dd 13:57"
  EXPECT_EQ(std::stoi(recent.substr(0, 4)), written.wYear);
  EXPECT_EQ(std::stoi(recent.substr(5, 2)), written.wMonth);
  EXPECT_EQ(std::stoi(recent.substr(8, 2)), written.wDay);
  EXPECT_EQ(13, written.wHour);
  EXPECT_EQ(57, written.wMinute);
}

TEST_F(FtpTransfer, HiddenPartialIsResumed) {
  const std::string served = FtpFile("anon/root.bin");
  TDownloadItem& item = owner.NewItem(FtpUrl("FTP_PORT", "/root.bin"), L"root.bin");
  // Bytes that differ from the server's show what was kept; the thread fetches the last 32 KiB
  // of the partial file again.
  WriteHidden(item.fileName, std::string(60000, 'P'));
  ASSERT_TRUE(owner.RunAttempt());
  ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
  EXPECT_EQ(0, owner.collisionsAsked);
  const size_t from = 60000 - 32 * 1024;
  EXPECT_TRUE(owner.LogHas(L"Request: REST " + std::to_wstring(from)));
  EXPECT_EQ(std::string(from, 'P') + served.substr(from), ReadBytes(item.fileName));
}

TEST_F(FtpTransfer, ServerThatRefusesRestSendsTheWholeFileAgain) {
  TDownloadItem& item = owner.NewItem(FtpUrl("FTP_SCRIPTED_PORT", "/big.bin"), L"big.bin");
  WriteHidden(item.fileName, std::string(100000, 'P'));
  ASSERT_TRUE(owner.RunAttempt());
  ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
  EXPECT_EQ(FtpFile("scripted/big.bin"), ReadBytes(item.fileName));
}

TEST_F(FtpTransfer, FileCutShortIsKeptAndResumedByTheNextAttempt) {
  owner.retryNumber = 2;
  TDownloadItem& item = owner.NewItem(FtpUrl("FTP_SCRIPTED_PORT", "/halfway/big.bin"), L"big.bin");
  ASSERT_TRUE(owner.RunAttempt());
  EXPECT_EQ(isRetryWait, item.state);
  ASSERT_TRUE(IsHidden(item.fileName));
  const std::string whole = FtpFile("anon/pub/x/big.bin");
  const std::string part = ReadBytes(item.fileName);
  ASSERT_GT(part.size(), 0u);
  ASSERT_LT(part.size(), whole.size());
  EXPECT_EQ(whole.substr(0, part.size()), part);
  // The same file from a server that resumes.
  item.location = FtpUrl("FTP_PORT", "/pub/x/big.bin");
  item.StartQueued();
  ASSERT_TRUE(owner.WaitIdle());
  ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
  EXPECT_TRUE(owner.LogHas(L"Request: REST " + std::to_wstring(part.size() - 32 * 1024)));
  EXPECT_EQ(whole, ReadBytes(item.fileName));
}

TEST_F(FtpTransfer, MissingFileFailsWithTheRepliesTextAndLeavesNoEmptyFile) {
  owner.retryNumber = 0;
  TDownloadItem& item = owner.NewItem(FtpUrl("FTP_PORT", "/pub/x/no-such.bin"), L"no-such.bin");
  ASSERT_TRUE(owner.RunAttempt());
  EXPECT_EQ(isFailed, item.state);
  EXPECT_EQ(L"550", item.text.substr(0, 3)) << WideToUtf8(item.text);
  EXPECT_EQ(0, item.progress);
  EXPECT_FALSE(PathExists(item.fileName));
}

TEST_F(FtpTransfer, StallEndsByTheTimeoutAndAbortEndsAtOnce) {
  owner.retryNumber = 1;
  owner.timeoutMs = 1500;
  TDownloadItem& item = owner.NewItem(FtpUrl("FTP_SCRIPTED_PORT", "/stall/big.bin"), L"stall.bin");
  ASSERT_TRUE(owner.RunAttempt(20000));
  EXPECT_EQ(isRetryWait, item.state);
  EXPECT_TRUE(owner.LogHas(L"ChangeState: Waiting to retry..."));

  owner.timeoutMs = 60000;
  item.Start(item.location);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return owner.LogHas(L"Request: RETR big.bin"); }, 10000));
  item.Abort();
  ASSERT_TRUE(owner.WaitIdle(10000));
  EXPECT_EQ(isAborted, item.state);
  EXPECT_EQ(L"Aborted.", item.text);
  EXPECT_TRUE(IsHidden(item.fileName));  // the target was made before the connection
}

TEST_F(FtpTransfer, TargetThatCannotBeCreatedFailsBeforeConnecting) {
  WriteBytes(owner.folder.File(L"plain-file"), "x");
  TDownloadItem& item = owner.NewItem(FtpUrl("FTP_PORT", "/root.bin"), L"plain-file\\sub\\root.bin");
  item.Start(item.location);
  EXPECT_TRUE(item.IsIdle());
  EXPECT_EQ(isFailed, item.state);
  EXPECT_FALSE(item.text.empty());
}

TEST_F(FtpTransfer, HttpRedirectToFtpRestartsTheAttemptAsFtp) {
  // An HTTP attempt that meets an ftp: URL it cannot serve: here the item starts with the
  // ftp: URL given to an HTTP thread, as a redirect would leave it.
  owner.httpForEverything = true;
  TDownloadItem& item = owner.NewItem(FtpUrl("FTP_PORT", "/root.bin"), L"root.bin");
  item.Start(item.location);
  // The first HTTP thread ends with "not served"; the factory is then asked again.
  owner.httpForEverything = false;
  ASSERT_TRUE(owner.WaitIdle());
  ASSERT_EQ(2u, owner.threadURLs.size());
  ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
  EXPECT_EQ(FtpFile("anon/root.bin"), ReadBytes(item.fileName));
}

namespace {

// The last `count` bytes of a file, without reading the rest.
std::string ReadTail(const std::wstring& path, int64_t count) {
  TFileStream stream(path, TFileMode::OpenRead);
  stream.SetPosition(stream.Size() - count);
  std::string bytes(static_cast<size_t>(count), '\0');
  stream.ReadBuffer(&bytes[0], bytes.size());
  return bytes;
}

}  // namespace

TEST_F(FtpTransfer, FileBeyondFourGigabytesResumesWithRightFigures) {
  const int64_t size = std::stoll(TPeerConfig::Get().Value("FTP_HUGE_SIZE"));
  ASSERT_GT(size, int64_t(4) << 30);
  TDownloadItem& item = owner.NewItem(FtpUrl("FTP_PORT", "/huge/huge.bin"), L"huge.bin");
  // A partial file that lacks its last 128 KiB (sparse on the disk below, as the server's is).
  {
    TFileStream partial(item.fileName, TFileMode::Create, FILE_ATTRIBUTE_HIDDEN);
    partial.SetSize(size - 128 * 1024);
  }
  ASSERT_TRUE(owner.RunAttempt());
  ASSERT_EQ(isComplete, item.state) << WideToUtf8(item.text);
  EXPECT_TRUE(owner.LogHas(L"Request: REST " + std::to_wstring(size - 160 * 1024)));
  // Positions past 4 GiB reached the progress line whole (the thread reports while reading,
  // not necessarily the last position).
  EXPECT_GT(item.LastPosition, int64_t(4) << 30);
  EXPECT_LE(item.LastPosition, size);
  EXPECT_EQ(100, item.progress);
  EXPECT_EQ(size, TFileStream(item.fileName, TFileMode::OpenRead).Size());
  // What was fetched again: the last 160 KiB, in its place.
  EXPECT_TRUE(ReadTail(FtpFilePath("anon/huge/huge.bin"), 160 * 1024) == ReadTail(item.fileName, 160 * 1024));
}
