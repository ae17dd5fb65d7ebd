// One FTP download on a thread of its own: logs in (with the URL's user, else the configured
// anonymous one), changes to the file's folder, reads the folder listing for the file's time and
// retrieves the file into the stream the download item gave, resuming a partial file. Progress
// and the control-channel traffic reach the item through events run on the GUI thread.
//
// The main window's thread factory creates it suspended and sets up Client (passive mode,
// timeout, anonymous login, firewall); the download item sets the classic data-connection
// commands, hands over the output stream (Client->DataStream), wires the events and starts it
// with TThread::Launch. The thread frees itself after OnTerminate. The item aborts it from the
// GUI thread with Abort(); the result value (ReturnValue) is then 2.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "net/ftp/FTPSend.h"
#include "net/transfer/TransferThread.h"
#include "net/uri/URI.h"

class TFTPThread : public TTransferThread {
public:
  // Values of ReturnValue.
  static constexpr int resultSucceeded = 0;
  static constexpr int resultFailed = 1;
  static constexpr int resultAborted = 2;

  using TNotifyEvent = std::function<void(TFTPThread& sender)>;
  using TProgressEvent = std::function<void(TFTPThread& sender, int64_t position, int64_t total)>;

  // Suspended and FreeOnTerminate.
  explicit TFTPThread(const std::wstring& url);
  ~TFTPThread() override;

  // The local target path (for the item's own use).
  std::wstring FileName;
  std::unique_ptr<TFTPSend> Client;
  TURI URL;
  // Events run on the GUI thread while the transfer waits; the GUI thread may change them.
  // Progress: the stream position the data has reached and the size (-1 when unknown), at most
  // one report per 50 ms.
  TProgressEvent OnProgress;
  // Control-channel traffic: MonitorLines holds the block split into lines, MonitorWriting
  // whether we sent it.
  TNotifyEvent OnMonitor;
  std::vector<std::string> MonitorLines;
  bool MonitorWriting = false;
  // The file's time from the folder listing (as the server gives it, UTC); 0 when not found.
  TDateTime RemoteTime = 0;

protected:
  void Execute() override;
  void BreakTransfer() override { Client->Abort(); }

private:
  int Transfer();
  int Failed() const { return AbortRequested() ? resultAborted : resultFailed; }
  void PrepareResume();
  void FindRemoteTime();
  void KeepHookError();
  void MonitorRelay(const std::string& text, bool sent);
  void ProgressRelay();
  void DoProgress();

  unsigned long long lastProgressTick_ = 0;
  std::exception_ptr hookError_;
};
