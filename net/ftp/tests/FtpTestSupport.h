// What the FTP tests share: where the FTP peers listen and their files.
#pragma once
#include <string>

#include "net/ftp/FTPSend.h"

std::string FtpPort(const char* key = "FTP_PORT");
// A file of the FTP peers' tree, by its path below FTP_ROOT ("anon/pub/x/big.bin").
std::string FtpFile(const std::string& path);
std::wstring FtpFilePath(const std::string& path);
// A client for 127.0.0.1 at the port named by `key`, anonymous, with a short timeout.
void SetUpClient(TFTPSend& client, const char* key = "FTP_PORT");
