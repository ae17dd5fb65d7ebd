// The owner a download item has in the main program, played by a test: it answers option
// queries, creates real transfer threads for the URL (configured as the thread factory does),
// answers collisions as told, and pumps messages while the item's threads run. The item talks
// to the bench's real peers and writes real files into a temporary folder.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Thread.h"
#include "download/item/DownloadItem.h"
#include "download/log/LogManager.h"
#include "tests/support/TempFolder.h"

class TTransferTestOwner {
public:
  TTransferTestOwner();
  ~TTransferTestOwner();

  // ---- the owner's answers ----
  int retryNumber = 0;
  int retryWaitTime = 1;
  int retryRollback = 4096;
  bool saveHtmlAsMhtml = false;
  bool timeStamping = false;
  std::wstring numberFormat = L" (%d)";
  std::wstring progressTemplate = L"%dls%/%tds% %uni1% %spd% %uni2%/s %rem%";
  int collisionChoice = 0;
  int timeoutMs = 10000;
  bool httpForEverything = false;

  // ---- what the owner saw ----
  int collisionsAsked = 0;
  std::vector<int> states;              // every OnStateChange, in order
  std::vector<DWORD> progressLines;      // the tick of every progress line the item built
  std::vector<DWORD> targetAttributes;   // the target's attributes at every progress line
  std::vector<std::wstring> textsSeen;   // the item's text at every progress line
  std::vector<std::wstring> threadURLs;  // every thread asked for

  TSynchronizer synchronizer;
  TLogManager logs;
  TTempFolder folder;
  std::unique_ptr<TDownloadItem> item;

  // A fresh item for `url` whose target is `name` in the temporary folder.
  TDownloadItem& NewItem(const std::wstring& url, const std::wstring& name);
  // Starts an attempt and pumps messages until the item is idle again; false on a timeout.
  bool RunAttempt(unsigned long timeoutMs = 30000);
  // Pumps messages until the item is idle; false on a timeout.
  bool WaitIdle(unsigned long timeoutMs = 30000);
  // Pumps messages for a while (threads run meanwhile).
  void Pump(unsigned long ms);

  // Every log entry as "Type: text", in row order.
  std::vector<std::wstring> LogLines() const;
  bool LogHas(const std::wstring& line) const;
};

// Attributes of a file; INVALID_FILE_ATTRIBUTES when it does not exist.
DWORD AttributesOf(const std::wstring& path);
bool IsHidden(const std::wstring& path);
// A partial download as an earlier attempt leaves it: hidden.
void WriteHidden(const std::wstring& path, const std::string& bytes);
