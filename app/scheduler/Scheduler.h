// Which download runs when: the main window's once-a-second tick starts waiting items within
// MaxDownloadNum and the per-host limiter, counts retry waits down and keeps the lists and
// counters in step with the items through the four callbacks every item gets. What needs the
// window (the status bar, the rows, the collision question, the end-of-batch notice, the
// save-error question) it asks through the On... hooks, so the scheduling itself runs and is
// tested without one. All of it runs on the GUI thread.
#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/intake/MakeRequestDownloadItem.h"
#include "download/queue/DownloadItemList.h"
#include "download/scheduling/HostCooldowns.h"

// An item has ended its run: complete, aborted or failed.
inline bool IsEnded(int state) { return state == isComplete || state == isAborted || state == isFailed; }

class TQuarrowOptions;
class TCompleteCheckerList;
class TCookieManager;

class TScheduler {
public:
  // The lists are the window's; the scheduler works on them and never outlives them.
  TScheduler(TQuarrowOptions& options, TCompleteCheckerList& checkers, TCookieManager& cookies,
             TDownloadItemList& downloadItems, TDownloadItemList& activeItems,
             TDownloadItemList& removedItems, std::deque<TMakeRequestDownloadItem>& requestQueue);

  // ---- what the window answers ----
  std::function<void()> OnStatusChanged;                 // repaint the status bar
  std::function<void()> OnRowsRemoved;                   // rows left the view
  std::function<void()> OnNotifyCompletion;              // the queue has run dry
  std::function<void(int active)> OnTickDisplay;         // tray animation and row refresh
  // The collision question for an existing target; returns the choice, sets `remember` when
  // the user wants no more questions.
  std::function<int(TDownloadItem& item, bool& remember)> OnAskCollision;
  // A failed queue save: true to try again.
  std::function<bool(const std::wstring& message)> OnSaveFailed;
  std::wstring QueueFileName;

  // One tick, in order: cool-downs, one intake request, the once-a-minute save and purge,
  // the display (OnTickDisplay), the retry waits, the starts of waiting items.
  void Tick(const SYSTEMTIME& now);
  // Gives the item the four callbacks below.
  void InstallItemCallbacks(TDownloadItem& item);

  // ---- the item callbacks ----
  void DownloadItemCollision(TDownloadItem& item, int& choice);
  void DownloadItemStateChange(TDownloadItem& item);
  void ReadOptionValue(TDownloadItem& item, int kind, TVariant& value, int key);
  void DownloadItemCreateThread(TDownloadItem& item, const std::wstring& url,
                                std::unique_ptr<TTransferThread>& thread);

  // ---- the user's commands; `rows` are indexes into DownloadItems ----
  void actionStart(const std::vector<int>& rows);
  void actionStartAll();
  void actionStartNow(const std::vector<int>& rows);
  void actionCancel(const std::vector<int>& rows);
  void actionStopAll();
  void actionRefresh(bool withAborted);
  void labelDownloadClick(int row);
  void labelAbortClick(int row);
  void labelCancelClick(int row);

  // Moves the item of `row` from the view into RemovedItems and recounts.
  void RemoveItem(int row);
  // Frees, last to first, every removed item whose transfer has ended.
  void PurgeRemovedItems();
  // Writes the queue file; a failure is offered for retry until it succeeds or is given up.
  void SaveList();

  void AdjustStateCounters(int state, int delta);
  void RecountStates();
  int WaitingCount() const;
  int DownloadingCount() const { return ActiveItems.Count(); }
  bool Downloading() const { return DownloadingCount() > 0; }

  // Turns an intake request into items. Intake is not built yet: requests are taken from the
  // queue in their turn and dropped.
  void ProcessIntakeRequest(const TMakeRequestDownloadItem& request);

  TDownloadItemList& DownloadItems;
  TDownloadItemList& ActiveItems;
  TDownloadItemList& RemovedItems;
  std::deque<TMakeRequestDownloadItem>& RequestQueue;
  THostCooldowns HostCooldowns;
  int IntakeBusy = 0;
  int SuccessCount = 0, ErrorCount = 0;
  std::wstring LastCompletedFile;

private:
  void TakeRequest();
  void StartRetries();
  void StartWaitingItems(int active);
  bool CanStartByLimiter(const TDownloadItem& item) const;
  void ItemEnded(TDownloadItem& item);
  void ItemCompleted(TDownloadItem& item);
  bool RejectedByChecker(TDownloadItem& item);
  void MoveToDestination(TDownloadItem& item);
  void StatusChanged();
  int MaxDownloadNum() const;

  TQuarrowOptions& options_;
  TCompleteCheckerList& checkers_;
  TCookieManager& cookies_;
};
