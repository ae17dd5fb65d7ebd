/*
 * Drives TFTPSend against live loopback FTP peers: vsftpd, and a scripted server that cannot
 * resume, lists in DOS form and injects faults. Each test gets a client set up by SetUpClient, and
 * the fixture's monitor hook collects all sent and received text, so tests can check exact command
 * sequences. Retrievals write into a TMemoryStream installed as DataStream. Results are read back
 * from ResultCode, ResultString, LastErrorDesc and the parsed FtpList. Timing checks with
 * GetTickCount64 show that failures and aborts end within a bound instead of hanging.
 */
#include "net/ftp/FTPSend.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "common/Exceptions.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "net/ftp/tests/FtpTestSupport.h"
#include "tests/peers/PeerConfig.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class FTPSendTest : public ::testing::Test {
protected:
  TFTPSend client_;
  std::string sent_;      // everything the monitor saw us send
  std::string received_;  // and receive

  void SetUp() override {
    SetUpClient(client_);
    // The monitor passes each text with a direction flag. Both strings grow for the client's whole
    // life, so later checks see every command since SetUp.
    client_.OnMonitor = [this](const std::string& text, bool sent) {
      (sent ? sent_ : received_) += text;
    };
  }
  // Re-targets the same client at the scripted server's port instead of the default peer.
  void UseScripted() { SetUpClient(client_, "FTP_SCRIPTED_PORT"); }
  // Installs a fresh memory stream as the client's data stream and returns it so its bytes can be
  // read after the transfer. The stream is prefilled with the given bytes to model a stale or
  // partial local file.
  TMemoryStream& Output(std::string bytes = "") {
    client_.DataStream = std::make_unique<TMemoryStream>(std::move(bytes));
    return static_cast<TMemoryStream&>(*client_.DataStream);
  }
  void LoginAndChange(const std::string& folder) {
    ASSERT_TRUE(client_.Login()) << client_.ResultString;
    ASSERT_TRUE(client_.ChangeWorkingDir(folder)) << client_.ResultString;
  }
};

// The four ways to open the data connection, each against vsftpd.
struct TDataMode {
  bool passive;
  bool forceOldPort;
  const char* command;
};

class FTPSendDataMode : public FTPSendTest, public ::testing::WithParamInterface<TDataMode> {};

TEST_P(FTPSendDataMode, RetrievesTheWholeFile) {
  client_.PassiveMode = GetParam().passive;
  client_.ForceOldPort = GetParam().forceOldPort;
  // The stream starts with unrelated bytes. A retrieval without resume must leave exactly the
  // remote file, so these bytes have to be discarded.
  TMemoryStream& out = Output("stale bytes that must go");
  LoginAndChange("/pub/x/");
  ASSERT_TRUE(client_.RetrieveFile("big.bin", false)) << client_.ResultString;
  EXPECT_TRUE(out.Bytes() == FtpFile("anon/pub/x/big.bin"));
  // Position reaching the announced total shows that the progress counters covered the whole file.
  EXPECT_EQ(client_.DataTotal(), client_.DataPosition());
  // PASV and EPSV take no argument, so the line ends at once. PORT and EPRT are followed by a
  // space and an address, hence the two suffixes.
  EXPECT_TRUE(Contains(sent_, std::string(GetParam().command) + (GetParam().passive ? "\r\n" : " ")))
      << sent_;
  EXPECT_EQ(226, client_.ResultCode);
  // and a listing over the same kind of connection
  ASSERT_TRUE(client_.List()) << client_.ResultString;
  EXPECT_FALSE(client_.FtpList.empty());
  client_.Logout();
}

INSTANTIATE_TEST_SUITE_P(Modes, FTPSendDataMode,
                         ::testing::Values(TDataMode{true, true, "PASV"},
                                           TDataMode{true, false, "EPSV"},
                                           TDataMode{false, true, "PORT"},
                                           TDataMode{false, false, "EPRT"}),
                         [](const ::testing::TestParamInfo<TDataMode>& info) {
                           // Each test is named by its command, e.g.
                           // Modes/FTPSendDataMode.RetrievesTheWholeFile/EPRT.
                           return std::string(info.param.command);
                         });

TEST_F(FTPSendTest, AnonymousLoginFindsOutThatTheServerResumes) {
  ASSERT_TRUE(client_.Login()) << client_.ResultString;
  EXPECT_TRUE(client_.CanResume);
  // "REST 0\r\n" is 8 bytes long, so finding its last occurrence at size - 8 means it was the very
  // last command sent after the REST 1 probe.
  for (const char* command : {"USER anonymous\r\n", "TYPE I\r\n", "STRU F\r\n", "MODE S\r\n",
                              "REST 0\r\n", "REST 1\r\n"})
    EXPECT_TRUE(Contains(sent_, command)) << command;
  // the probe is undone: a following retrieval starts at 0
  EXPECT_EQ(sent_.rfind("REST 0\r\n"), sent_.size() - 8) << sent_;
  EXPECT_TRUE(Contains(received_, "220 Quarrow test bench vsftpd"));
}

TEST_F(FTPSendTest, LocalUserLogsInAndThePasswordNeverReachesTheMonitor) {
  client_.UserName = TPeerConfig::Get().Value("FTP_USER");
  client_.Password = TPeerConfig::Get().Value("FTP_PASS");
  TMemoryStream& out = Output();
  ASSERT_TRUE(client_.Login()) << client_.ResultString;
  ASSERT_TRUE(client_.RetrieveFile("secret.txt", false)) << client_.ResultString;
  EXPECT_EQ("only for the local user\n", out.Bytes());
  // The password is masked in the monitor text, checked both as the literal masked PASS line and
  // by its absence anywhere in what was sent.
  EXPECT_TRUE(Contains(sent_, "PASS ****\r\n"));
  EXPECT_FALSE(Contains(sent_, client_.Password));
}

TEST_F(FTPSendTest, WrongPasswordIsRefused) {
  client_.UserName = TPeerConfig::Get().Value("FTP_USER");
  client_.Password = "wrong";
  EXPECT_FALSE(client_.Login());
  EXPECT_EQ(530, client_.ResultCode);
  EXPECT_FALSE(client_.ResultString.empty());
}

TEST_F(FTPSendTest, ResumesAtTheStreamEnd) {
  std::string source = FtpFile("anon/pub/x/big.bin");
  // The stream already holds the first 1000001 bytes. Resume must therefore send REST with exactly
  // that offset right before RETR, and the appended remainder must complete the file.
  TMemoryStream& out = Output(source.substr(0, 1000001));
  LoginAndChange("/pub/x/");
  ASSERT_TRUE(client_.RetrieveFile("big.bin", true)) << client_.ResultString;
  EXPECT_TRUE(Contains(sent_, "REST 1000001\r\nRETR big.bin\r\n")) << sent_;
  EXPECT_TRUE(out.Bytes() == source);
}

TEST_F(FTPSendTest, LocalPartLongerThanTheFileIsFetchedAgainFromTheStart) {
  // 200000 bytes of 'x' is more than the remote root.bin holds. So no REST 200000 is sent, and the
  // stream must end as the whole file with the surplus gone.
  TMemoryStream& out = Output(std::string(200000, 'x'));
  ASSERT_TRUE(client_.Login());
  ASSERT_TRUE(client_.RetrieveFile("root.bin", true)) << client_.ResultString;
  EXPECT_FALSE(Contains(sent_, "REST 200000"));
  EXPECT_TRUE(out.Bytes() == FtpFile("anon/root.bin"));
}

TEST_F(FTPSendTest, EmptyFileIsNotRetrieved) {
  TMemoryStream& out = Output("old");
  LoginAndChange("/pub/x/");
  // An empty remote file empties the local stream without any RETR, yet the call still counts as
  // success.
  EXPECT_TRUE(client_.RetrieveFile("empty.bin", true));
  EXPECT_EQ("", out.Bytes());
  EXPECT_FALSE(Contains(sent_, "RETR"));
}

TEST_F(FTPSendTest, MissingFileGets550) {
  Output();
  ASSERT_TRUE(client_.Login());
  EXPECT_FALSE(client_.RetrieveFile("no-such-file.bin", false));
  EXPECT_EQ(550, client_.ResultCode);
  // DataTotal stays -1 because no size was learned for the missing file.
  EXPECT_EQ(-1, client_.DataTotal());
}

TEST_F(FTPSendTest, LineEndInANameSendsNothing) {
  Output();
  ASSERT_TRUE(client_.Login());
  // A CR or LF in a path is refused before anything goes out. Neither the smuggled DELE or NOOP
  // nor the CWD itself may appear in the sent text, and a reason is still given.
  EXPECT_FALSE(client_.ChangeWorkingDir("/pub\r\nDELE root.bin"));
  EXPECT_EQ(-1, client_.FileSize("root.bin\nNOOP"));
  EXPECT_FALSE(Contains(sent_, "DELE") || Contains(sent_, "NOOP") || Contains(sent_, "CWD"));
  EXPECT_FALSE(client_.ResultString.empty());
}

TEST_F(FTPSendTest, UnixListingGivesTimesAndJapaneseNames) {
  LoginAndChange("/pub/");
  ASSERT_TRUE(client_.List()) << client_.ResultString;
  bool japanese = false;
  // Names are compared in the narrow form WideToAnsi gives, so the listing must deliver the same
  // bytes.
  for (const TFTPListRec& entry : client_.FtpList)
    japanese |= entry.FileName == WideToAnsi(L"日本語 の ファイル.txt");
  EXPECT_TRUE(japanese);
}

// A stream that cannot take the data, as a full disk.
class TFullStream : public TMemoryStream {
public:
  // Both Write and SetSize throw, so the failure surfaces whether the client first truncates the
  // stream or writes to it.
  size_t Write(const void*, size_t) override { throw EStreamError(L"ディスクがいっぱいです"); }
  void SetSize(int64_t) override { throw EStreamError(L"ディスクがいっぱいです"); }
};

TEST_F(FTPSendTest, StoringFailureSetsResult12WithTheStreamsMessage) {
  client_.DataStream = std::make_unique<TFullStream>();
  LoginAndChange("/pub/x/");
  EXPECT_FALSE(client_.RetrieveFile("big.bin", false));
  EXPECT_EQ(TFTPSend::resultStoreFailed, client_.ResultCode);
  EXPECT_EQ(WideToAnsi(L"ディスクがいっぱいです"), client_.ResultString);
  client_.Logout();
  EXPECT_EQ(TFTPSend::resultStoreFailed, client_.ResultCode);  // the goodbye hides nothing
}

// Before any transfer command: no reply is due, so none is waited for.
TEST_F(FTPSendTest, StreamFailingBeforeTheTransferFailsAtOnce) {
  client_.DataStream = std::make_unique<TFullStream>();
  LoginAndChange("/pub/x/");
  // The client's timeout is 5000 ms from SetUpClient, so ending within 2000 ms shows that no reply
  // was waited for. The List that follows proves no unread reply was left on the control
  // connection.
  ULONGLONG began = GetTickCount64();
  EXPECT_FALSE(client_.RetrieveFile("empty.bin", false));
  EXPECT_EQ(TFTPSend::resultStoreFailed, client_.ResultCode);
  EXPECT_LT(GetTickCount64() - began, 2000u);
  ASSERT_TRUE(client_.List()) << client_.ResultString;  // the control connection is in step
}

TEST_F(FTPSendTest, FirewallLoginNamesTheTarget) {
  client_.FWHost = "127.0.0.1";
  client_.FWPort = FtpPort("FTP_FIREWALL_PORT");
  client_.FWUsername = "fwuser";
  client_.FWPassword = "fw-pw";
  client_.TargetHost = "127.0.0.1";
  client_.TargetPort = "2121";
  client_.UserName = "dos";
  client_.Password = "dos-pw";
  ASSERT_TRUE(client_.Login()) << client_.ResultString;
  // The firewall login comes first with its own credentials, then the target login names
  // user@host:port. Both passwords are masked.
  EXPECT_TRUE(Contains(sent_, "USER fwuser\r\nPASS ****\r\nUSER dos@127.0.0.1:2121\r\nPASS ****\r\n"))
      << sent_;
  EXPECT_TRUE(Contains(received_, "230-Connected through the firewall to 127.0.0.1:2121"));
  EXPECT_FALSE(Contains(sent_, "fw-pw"));
}

// ---- the scripted server: another listing form, no resume, faults ----

TEST_F(FTPSendTest, ServerWithoutRestGetsTheWholeFileWrittenFromZero) {
  UseScripted();
  std::string source = FtpFile("scripted/big.bin");
  // The local part is a correct 50000-byte prefix plus one stray byte. Without REST support the
  // client must rewrite from zero, so no REST 50001 goes out and the stray byte is replaced.
  TMemoryStream& out = Output(source.substr(0, 50000) + "x");
  ASSERT_TRUE(client_.Login());
  EXPECT_FALSE(client_.CanResume);
  ASSERT_TRUE(client_.RetrieveFile("big.bin", true)) << client_.ResultString;
  EXPECT_FALSE(Contains(sent_, "REST 50001"));
  EXPECT_TRUE(out.Bytes() == source);
}

TEST_F(FTPSendTest, DosListingIsRead) {
  UseScripted();
  ASSERT_TRUE(client_.Login());
  ASSERT_TRUE(client_.List()) << client_.ResultString;
  bool file = false, folder = false;
  for (const TFTPListRec& entry : client_.FtpList) {
    // A DOS folder line carries <DIR> in place of a size, so only the directory flag is checked
    // for the folder.
    file |= entry.FileName == "big.bin" && entry.FileSize == 3145735 && !entry.Directory;
    folder |= entry.FileName == "halfway" && entry.Directory;
  }
  EXPECT_TRUE(file && folder) << client_.FtpList.size();
}

TEST_F(FTPSendTest, GreetingOf421FailsTheLogin) {
  SetUpClient(client_, "FTP_GREETING_421_PORT");
  EXPECT_FALSE(client_.Login());
  EXPECT_EQ(421, client_.ResultCode);
}

TEST_F(FTPSendTest, UnknownUserIsRefusedWith530) {
  UseScripted();
  client_.UserName = "nobody-here";
  EXPECT_FALSE(client_.Login());
  EXPECT_EQ(530, client_.ResultCode);
}

// Each folder on the scripted server makes the retrieval of its big.bin fail in its own way.
// resultCode is what ResultCode must then hold: a Winsock code, an FTP reply code or 0.
struct TFaultCase {
  const char* folder;
  bool passive;
  bool forceOldPort;
  int resultCode;       // expected ResultCode after the failed retrieval
  bool socketText;      // LastErrorDesc says why (else ResultString does)
};

class FTPSendFault : public FTPSendTest, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(FTPSendFault, RetrievalFailsWithAReason) {
  const TFaultCase& c = GetParam();
  UseScripted();
  client_.Timeout = 1500;
  client_.PassiveMode = c.passive;
  client_.ForceOldPort = c.forceOldPort;
  Output();
  ULONGLONG began = GetTickCount64();
  ASSERT_TRUE(client_.Login());
  // A failed CWD (missing-folder) already is the failure, so the retrieval runs only when the
  // change worked.
  bool changed = client_.ChangeWorkingDir(std::string("/") + c.folder);
  EXPECT_FALSE(changed && client_.RetrieveFile("big.bin", false));
  EXPECT_EQ(c.resultCode, client_.ResultCode) << client_.ResultString;
  if (c.socketText)
    EXPECT_FALSE(client_.LastErrorDesc().empty());
  else
    EXPECT_FALSE(client_.ResultString.empty());
  client_.Logout();
  // With a 1500 ms timeout, 8000 ms leaves room for login, the failing step and logout, each
  // bounded by that timeout.
  EXPECT_LT(GetTickCount64() - began, 8000u);  // bounded by the timeout, not hanging
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, FTPSendFault,
    ::testing::Values(TFaultCase{"refuse", true, true, WSAECONNREFUSED, true},
                      TFaultCase{"refuse", true, false, WSAECONNREFUSED, true},
                      TFaultCase{"nonsense", true, false, 0, false},
                      TFaultCase{"halfway", true, true, 0, false},
                      TFaultCase{"halfway", false, true, 0, false},
                      TFaultCase{"reset", true, true, WSAECONNRESET, true},
                      TFaultCase{"stall", true, true, WSAETIMEDOUT, true},
                      TFaultCase{"hugeline", true, true, WSAEMSGSIZE, true},
                      TFaultCase{"endless", true, true, 0, false},
                      TFaultCase{"missing-folder", true, true, 550, false}),
    [](const ::testing::TestParamInfo<TFaultCase>& info) {
      // Test names may hold only letters, digits and underscores, so dashes become underscores.
      // For example, missing-folder, passive, classic gives missing_folder_passive_classic.
      std::string name = info.param.folder;
      for (char& c : name)
        if (c == '-') c = '_';
      return name + (info.param.passive ? "_passive" : "_active") +
             (info.param.forceOldPort ? "_classic" : "_extended");
    });

// IPv6 has no PASV and PORT: the extended commands are used even where the classic ones are
// asked for.
TEST_F(FTPSendTest, IPv6HostUsesTheExtendedCommandsInBothModes) {
  // Skips rather than fails when no IPv6 port is configured for the scripted server.
  if (!TPeerConfig::Get().Has("FTP_SCRIPTED6_PORT")) GTEST_SKIP() << "no IPv6 loopback";
  std::string source = FtpFile("scripted/big.bin");
  for (bool passive : {true, false}) {
    // Each round re-targets the client and clears sent_, so the checks see only this mode's
    // commands.
    SetUpClient(client_, "FTP_SCRIPTED6_PORT");
    client_.TargetHost = "::1";
    client_.ForceOldPort = true;
    client_.PassiveMode = passive;
    TMemoryStream& out = Output();
    sent_.clear();
    ASSERT_TRUE(client_.Login()) << client_.ResultString;
    ASSERT_TRUE(client_.RetrieveFile("big.bin", false)) << client_.ResultString;
    EXPECT_TRUE(out.Bytes() == source);
    // In EPRT, the 2 after the first bar is the RFC 2428 family number for IPv6.
    EXPECT_TRUE(Contains(sent_, passive ? "EPSV\r\n" : "EPRT |2|::1|")) << sent_;
    EXPECT_FALSE(Contains(sent_, "PASV") || Contains(sent_, "PORT "));
    client_.Logout();
  }
}

TEST_F(FTPSendTest, GarbageListingGivesNoEntriesAndNoFailure) {
  UseScripted();
  LoginAndChange("/garbage");
  // A listing in which no line parses is still a successful List, with no entries.
  EXPECT_TRUE(client_.List()) << client_.ResultString;
  EXPECT_TRUE(client_.FtpList.empty());
}

TEST_F(FTPSendTest, AbortFromAnotherThreadEndsAStalledRetrievalAtOnce) {
  UseScripted();
  // With a 60 s timeout, ending within 5 s can only come from Abort, which the second thread calls
  // 300 ms in while RetrieveFile waits on the stalled data.
  client_.Timeout = 60000;
  Output();
  LoginAndChange("/stall");
  std::thread aborter([this] {
    Sleep(300);
    client_.Abort();
  });
  ULONGLONG began = GetTickCount64();
  EXPECT_FALSE(client_.RetrieveFile("big.bin", false));
  EXPECT_EQ(WSAEINTR, client_.ResultCode);
  client_.Logout();
  aborter.join();
  EXPECT_LT(GetTickCount64() - began, 5000u);
  // ABOR must go out directly before QUIT.
  EXPECT_TRUE(Contains(sent_, "ABOR\r\nQUIT\r\n")) << sent_;
}

}  // namespace
