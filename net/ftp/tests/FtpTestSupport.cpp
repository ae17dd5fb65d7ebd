/*
 * Reads the FTP peers' ports and file tree from the peer configuration, and gives each test client
 * the same loopback, anonymous, short-timeout setup.
 */
#include "net/ftp/tests/FtpTestSupport.h"

#include "common/TextCodec.h"
#include "tests/peers/PeerConfig.h"

std::string FtpPort(const char* key) { return TPeerConfig::Get().Value(key); }

std::wstring FtpFilePath(const std::string& path) {
  // For example, "anon/root.bin" becomes the FTP_ROOT folder followed by \anon\root.bin, with each
  // char widened one by one.
  std::wstring windows = TPeerConfig::Get().WindowsPath("FTP_ROOT") + L"\\";
  for (char c : path) windows += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return windows;
}

std::string FtpFile(const std::string& path) { return ReadPeerFile(FtpFilePath(path)); }

void SetUpClient(TFTPSend& client, const char* key) {
  client.TargetHost = "127.0.0.1";
  client.TargetPort = FtpPort(key);
  client.UserName = "anonymous";
  client.Password = "quarrow@example.invalid";
  client.Timeout = 5000;
}
