// The page-archive transfer as the download item sees it: the item sets FileName before the
// start, and in OnTerminate reads ReturnValue (resultSucceeded, resultFailed, resultAborted)
// and Message.
#pragma once
#include <string>

#include "net/transfer/TransferThread.h"

class TMHTDownloadThreadCI : public TTransferThread {
public:
  // Values of ReturnValue. An aborted archive was not written: the file is as it was before.
  static constexpr int resultSucceeded = 0;
  static constexpr int resultFailed = 1;
  static constexpr int resultAborted = 2;

  // "Download Complete." after success, the reason after a failure or an abort.
  std::wstring Message;
  // The archive to write; set before the start and not changed afterwards.
  std::wstring FileName;
  // An existing file of that name is replaced only when this is set (the user said so, or it
  // is the item's own); otherwise the archive fails and the file stays as it is.
  bool ReplaceExisting = false;
  // The page to archive.
  const std::wstring URL;

protected:
  explicit TMHTDownloadThreadCI(const std::wstring& url) : TTransferThread(TKind::Archive), URL(url) {}
};
