// The scheduler's FTP threads against the real vsftpd: the login and the data-connection mode
// come from the options.
#include <gtest/gtest.h>

#include "app/scheduler/tests/SchedulerFixture.h"
#include "common/TextCodec.h"
#include "tests/peers/PeerConfig.h"

TEST_F(SchedulerTest, FtpLogsInWithTheOptionsUserAndActiveMode) {
  const TPeerConfig& peers = TPeerConfig::Get();
  options.SetString(osFTPAnonymouseUsername, Utf8ToWide(peers.Value("FTP_USER")));
  options.SetString(osFTPAnonymousePassword, Utf8ToWide(peers.Value("FTP_PASS")));
  options.SetBoolean(obFTPPassiveMode, false);
  // Only the local user's root holds this file: an anonymous login would not find it.
  TDownloadItem& item = AddItem(L"ftp://127.0.0.1:" + Utf8ToWide(peers.Value("FTP_PORT")) + L"/secret.txt", L"secret.txt");
  ASSERT_TRUE(TickUntil([&] { return IsEnded(item.state) && item.IsIdle(); })) << item.state;
  EXPECT_EQ(isComplete, item.state) << item.text;
  EXPECT_EQ(ReadPeerFile(peers.WindowsPath("FTP_ROOT") + L"\\user\\secret.txt"), ReadBytes(item.fileName));
  bool active = false;
  for (size_t i = 0; i < item.Log->EntryCountAll(); ++i) {
    const std::wstring text = item.Log->EntryAt(i)->Text();
    active = active || text.rfind(L"PORT ", 0) == 0 || text.rfind(L"EPRT ", 0) == 0;
  }
  EXPECT_TRUE(active);
}
