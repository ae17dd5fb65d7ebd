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
  using TCreateThreadEvent = std::function<void(TDownloadItem& item, const std::wstring& url, TTransferThread*& thread)>;

  explicit TDownloadItem(std::unique_ptr<TLogTree> log);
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
  void ApplyState(int newState);
  TVariant QueryValue(int kind, int key);
};

// The text SetState writes into `text` for a state (empty for 0 and for 6, which keeps the
// caller's message).
std::wstring StateText(int state);
