// One queued download: its URL, target file, state, row texts, progress figures, current
// transfer thread and its own log. The scheduler of the main window decides when an item runs;
// the item reports every state change through OnStateChange and asks its owner for options, a
// transfer thread and what to do with an existing file through the other three callbacks.
// Everything here runs on the GUI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/DateTime.h"
#include "common/Variant.h"
#include "download/log/LogTree.h"
#include "net/transfer/TransferThread.h"

class TStream;
class THTTPThread;
class TFTPThread;
class TMHTDownloadThreadCI;

// Item states.
enum TItemState : uint8_t {
  isIdle = 0,
  isWaiting = 1,
  isPreparing = 2,
  isRunning = 3,
  isComplete = 4,
  isAborted = 5,
  isFailed = 6,
  isRetryWait = 7,
};

// Option queries: the kind is a variant type code, the key names the option.
enum TOptionKind { okInteger = 3, okBoolean = 11, okString = 256 };
enum TOptionKey {
  ovRetryNumber = 1,        // integer: DownloadRetryNumber
  ovRetryWaitTime = 6,      // integer: DownloadRetryWaitTime
  ovRetryRollback = 10,     // integer: DownloadRetryRollback
  ovSaveHtmlAsMhtml = 10,   // boolean
  ovTimeStamping = 16,      // boolean
  ovNumberFormat = 6,       // string: numbering pattern of free file names
  ovProgressTemplate = 100, // string: the row's progress-line template
};

// What OnCollision answers about an existing target file.
enum TCollisionChoice { ccAsk = 0, ccOverwrite = 1, ccNumberedName = 2 };

class TDownloadItem {
public:
  using TCollisionEvent = std::function<void(TDownloadItem& item, int& choice)>;
  using TStateChangeEvent = std::function<void(TDownloadItem& item)>;
  using TGetValueEvent = std::function<void(TDownloadItem& item, int kind, TVariant& value, int key)>;
  // Stores a new, suspended transfer thread for the URL; the item wires it and starts it.
  using TCreateThreadEvent =
      std::function<void(TDownloadItem& item, const std::wstring& url, std::unique_ptr<TTransferThread>& thread)>;

  explicit TDownloadItem(std::unique_ptr<TLogTree> log);
  // A running transfer is detached from the item (none of its events reaches it any more) and
  // aborted; it ends and frees itself on its own.
  ~TDownloadItem();
  TDownloadItem(const TDownloadItem&) = delete;
  TDownloadItem& operator=(const TDownloadItem&) = delete;

  // The state machine: same state does nothing; a URL without "://" goes straight to complete;
  // a retry wait counts RetryCount against DownloadRetryNumber and turns into a failure when
  // the retries are used up. Raises "TDownloadItem.SetState" on any failure inside.
  void SetState(int newState);
  // Makes the name part after the folder safe (SafeFileName) and keeps fileNameOrg.
  void SetFileName(const std::wstring& path);
  // Moves the file into `folder` (created as needed) under its name or the next numbered one.
  void MoveToFolder(const std::wstring& folder);
  bool IsIdle() const { return Thread == nullptr; }
  void AddLog(const std::wstring& type, const std::wstring& text);

  // ---- transfer control (GUI thread) ----
  // The scheduler's entry for a waiting item (state 1) and, once a second, for one waiting to
  // retry (state 7): counts the retry wait down and starts the attempt when it has run out.
  // Raises "TDownloadItem.StartQueued" on any failure inside.
  void StartQueued();
  // One attempt for `url`: prepares the target (resumes a hidden partial file, settles an
  // existing one with OnCollision), gets a thread from OnCreateThread, wires and starts it.
  // Failures become states 5 or 6 with the reason in `text`; never raises for them.
  void Start(const std::wstring& url);
  // Waiting items go idle, items waiting to retry go to 5, a running transfer is aborted and
  // its end makes state 5 (the partial file stays, hidden). Raises "TDownloadItem.Abort;".
  void Abort();
  // Abort, and the partial file is deleted when the transfer ends. Raises "TDownloadItem.Cancel;".
  void Cancel();

  // ---- handlers of the transfer threads' events (GUI thread, the transfer waits) ----
  // The response headers are in: settles the target name (server's name, redirect target,
  // HTML and archive extensions) and the existing file, and hands out the stream the body goes
  // to, or none (the request then ends).
  void HTTPThreadGetResponseStream(THTTPThread& thread, const std::string& suggestedName,
                                   std::unique_ptr<TStream>& stream);
  // Progress of HTTP and FTP transfers: percent and the progress line, at most once a second
  // and always for the final position.
  void HTTPThreadProgress(TTransferThread& thread, int64_t position, int64_t total);
  // The HTTP transfer has ended: its result becomes the item's state.
  void HTTPThreadTerminate(THTTPThread& thread);
  // The request text and the response headers into the item's log.
  void HTTPThreadRequest(THTTPThread& thread);
  void HTTPThreadResponse(THTTPThread& thread);
  void HTTPThreadBodyBegin(THTTPThread& thread);
  // The FTP transfer has ended: its result becomes the item's state; the partial file stays.
  void FTPThreadTerminate(TFTPThread& thread);
  // The FTP control traffic into the item's log.
  void FTPThreadMonitor(TFTPThread& thread);
  // The page archive has been written, or has failed with a reason.
  void MHTThreadTerminate(TMHTDownloadThreadCI& thread);

  // Option answers through OnGetValue; an empty answer reads as 0, false or "".
  int32_t GetIntegerValue(int key);
  bool GetBooleanValue(int key);
  std::wstring GetStringValue(int key);

  // ---- fields (the queue file stores fileName..ftpLogonPattern as named) ----
  bool Aborted = false;
  bool acceptAutoFolderChange = false;
  bool acceptChangeName = true;
  bool Cancelled = false;
  std::wstring fileName;
  std::wstring fileNameOrg;
  std::wstring RequestURL;
  std::wstring location;
  bool NeedsRebuild = false;
  bool NeedsRepaint = false;
  TCollisionEvent OnCollision;
  TStateChangeEvent OnStateChange;
  int32_t progress = 0;
  std::wstring headers;
  uint8_t state = isIdle;
  std::wstring stateText;
  std::wstring text;
  TTransferThread* Thread = nullptr;  // not owned: threads free themselves when they end
  TDateTime StartTime = 0;
  uint32_t StartTick = 0;
  std::string postData;
  int32_t methodType = 0;
  int32_t ftpLogonPattern = 0;
  bool Started = false;
  int32_t RetryCount = 0;
  int32_t RetryCountdown = 0;
  std::unique_ptr<TLogTree> Log;
  TGetValueEvent OnGetValue;
  TCreateThreadEvent OnCreateThread;
  uint32_t NextProgressTick = 0;
  std::wstring DownloadedText, TotalText, SizeUnit, SpeedText, SpeedUnit, RemainText;
  int64_t LastPosition = 0;  // 64-bit: files of 2 GiB and more are ordinary
  int64_t LastDelta = 0;

private:
  // How a target named by the response was settled: the attempt stops; no file is there (or
  // the name was numbered); a partial file of ours is there; the user said to overwrite theirs.
  enum class TTargetAnswer { Stop, Free, Ours, Overwrite };

  void ApplyState(int newState);
  void StartAttempt(const std::wstring& url, bool ftpRestart);
  void LaunchThread(std::unique_ptr<TTransferThread> thread);
  void WireHttpThread(THTTPThread& thread, std::unique_ptr<TStream> resumeStream);
  bool WireFtpThread(TFTPThread& thread, std::unique_ptr<TStream> resumeStream);
  void HandOverToArchive();
  void DetachThread();
  bool SettleExistingTarget(std::unique_ptr<TStream>& resumeStream);
  bool ApplyResponseName(THTTPThread& thread, const std::string& suggestedName);
  TTargetAnswer SettleResponseTarget();
  std::unique_ptr<TStream> OpenResponseTarget(THTTPThread& thread);
  void FinishStopped(bool partialOnDisk);
  void FinishHttpSuccess(THTTPThread& thread);
  void FinishHttpFailure(THTTPThread& thread);
  void DecodeFinishedName();
  void ApplyServerTime(const std::wstring& lastModified);
  std::wstring CollisionPattern();

  // The current attempt restarted an HTTP transfer as FTP: a second such restart fails instead.
  bool ftpRestarted_ = false;
  // The page archive may replace the file it is named after (ours, or the user said so).
  bool archiveReplaces_ = false;
  TVariant QueryValue(int kind, int key);
};

// The text SetState writes into `text` for a state (empty for 0 and for 6, which keeps the
// caller's message).
std::wstring StateText(int state);
