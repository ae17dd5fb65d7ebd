// The page-archive transfer as the download item sees it: the item sets FileName before the
// start, and in OnTerminate reads ReturnValue (0 success, 1 failure) and Message.
#pragma once
#include <string>

#include "net/transfer/TransferThread.h"

class TMHTDownloadThreadCI : public TTransferThread {
public:
  // "Download Complete." after success, the reason after a failure.
  std::wstring Message;
  // The archive to write; set before the start and not changed afterwards.
  std::wstring FileName;
  // The page to archive.
  const std::wstring URL;

protected:
  explicit TMHTDownloadThreadCI(const std::wstring& url) : TTransferThread(TKind::Archive), URL(url) {}
};
