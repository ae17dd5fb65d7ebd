/*
 * Implements the scheduler's tick and the callbacks that keep the lists and counters in step with
 * the items. Each tick clears expired host cool-downs and takes at most one intake request. It
 * saves and purges once a minute, then restarts retry waits and starts waiting items within the
 * cap and the limiter. An item that enters preparing joins ActiveItems, and one that ends leaves
 * it and goes through the checker, history removal, the move to its destination, the host
 * cool-down and the counters. When nothing is active or waiting, OnNotifyCompletion fires.
 */
#include "app/scheduler/Scheduler.h"

#include "app/scheduler/ShellFiles.h"
#include "app/scheduler/ThreadFactory.h"
#include "common/Exceptions.h"
#include "common/FileSystem.h"
#include "download/checkers/CompleteCheckerList.h"
#include "download/scheduling/ConnectionLimiter.h"
#include "settings/options/QuarrowOptions.h"

namespace {

// Both cut after the last backslash or colon: "D:\dl\a.zip" gives "D:\dl\" and "a.zip". With no
// separator, npos + 1 wraps to 0, so the folder is empty and the name is the whole path.
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\:") + 1); }
std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\:") + 1); }

std::wstring Lower(std::wstring text) {
  // Folders are lower-cased only for comparison, so a difference in case alone never triggers a
  // move.
  if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

std::wstring DateFolderName() {
  SYSTEMTIME today;
  GetLocalTime(&today);
  wchar_t name[16];
  // The name is eight digits, year then month then day, each zero-padded.
  swprintf(name, 16, L"%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
  return name;
}

}  // namespace

TScheduler::TScheduler(TQuarrowOptions& options, TCompleteCheckerList& checkers, TCookieManager& cookies,
                       TDownloadItemList& downloadItems, TDownloadItemList& activeItems,
                       TDownloadItemList& removedItems, std::deque<TMakeRequestDownloadItem>& requestQueue)
    : DownloadItems(downloadItems),
      ActiveItems(activeItems),
      RemovedItems(removedItems),
      RequestQueue(requestQueue),
      options_(options),
      checkers_(checkers),
      cookies_(cookies) {}

// ---- the tick ----

void TScheduler::Tick(const SYSTEMTIME& now) {
  // Cool-downs are updated first so that the limiter checks later in this tick see the expired
  // ones.
  TickHostCooldowns(HostCooldowns);
  TakeRequest();
  // This runs on every tick whose second reads zero.
  if (now.wSecond == 0) {  // about once a minute
    SaveList();
    if (RemovedItems.Count() > 0) PurgeRemovedItems();
  }
  // The active count is taken before retries and starts, and StartWaitingItems raises its own copy
  // as it starts items.
  const int active = DownloadingCount();
  if (OnTickDisplay) OnTickDisplay(active);
  StartRetries();
  StartWaitingItems(active);
}

void TScheduler::TakeRequest() {
  // While IntakeBusy is nonzero, requests wait in the queue.
  if (RequestQueue.empty() || IntakeBusy != 0) return;
  // A copy: processing may open dialogs whose message loops run further ticks.
  TMakeRequestDownloadItem request = RequestQueue.front();
  ProcessIntakeRequest(request);
  // The request is removed only after its processing returns.
  RequestQueue.pop_front();
  if (RequestQueue.empty()) SaveList();
}

void TScheduler::ProcessIntakeRequest(const TMakeRequestDownloadItem&) {}

// Retry restarts keep the slot their item holds in ActiveItems: they do not count as starts.
void TScheduler::StartRetries() {
  for (int i = 0; i < DownloadItems.Count(); ++i) {
    TDownloadItem* item = DownloadItems.Get(i);
    // Every item in retry wait is restarted on each tick, without checking the limiter or
    // MaxDownloadNum.
    if (item->state == isRetryWait) item->StartQueued();
  }
}

// A start is synchronous: the item is in ActiveItems (state 2) before the walk goes on, so
// the limiter sees it. A start that fails at once still used up its turn.
void TScheduler::StartWaitingItems(int active) {
  // The cap is read on each pass. For example, with a maximum of 3 and 2 active, at most one item
  // starts this tick.
  for (int i = 0; i < DownloadItems.Count() && active < MaxDownloadNum(); ++i) {
    TDownloadItem* item = DownloadItems.Get(i);
    if (item->state != isWaiting || !CanStartByLimiter(*item)) continue;
    item->StartQueued();
    ++active;
  }
}

bool TScheduler::CanStartByLimiter(const TDownloadItem& item) const {
  std::vector<std::wstring> running;
  // The running locations are gathered again on each call, so starts made earlier in the same walk
  // count against the host limit.
  for (int i = 0; i < ActiveItems.Count(); ++i) running.push_back(ActiveItems.Get(i)->location);
  // The :: prefix calls the free limiter function instead of this member.
  return ::CanStartByLimiter(options_.Tree(), item.location, running, HostCooldowns);
}

int TScheduler::MaxDownloadNum() const { return options_.GetInteger(oiMaxDownloadNum); }

// ---- the item callbacks ----

void TScheduler::InstallItemCallbacks(TDownloadItem& item) {
  // Each lambda captures `this`, so an item may call back only while this scheduler exists.
  item.OnCollision = [this](TDownloadItem& i, int& choice) { DownloadItemCollision(i, choice); };
  item.OnStateChange = [this](TDownloadItem& i) { DownloadItemStateChange(i); };
  item.OnGetValue = [this](TDownloadItem& i, int kind, TVariant& value, int key) { ReadOptionValue(i, kind, value, key); };
  item.OnCreateThread = [this](TDownloadItem& i, const std::wstring& url, std::unique_ptr<TTransferThread>& thread) {
    DownloadItemCreateThread(i, url, thread);
  };
}

void TScheduler::DownloadItemCollision(TDownloadItem& item, int& choice) {
  try {
    constexpr int kAsk = 3;
    // Any option value other than kAsk is returned as the choice without asking.
    choice = options_.GetInteger(oiCollisionProc);
    if (choice != kAsk) return;
    bool remember = false;
    // Without a hook, the answer is 0.
    choice = OnAskCollision ? OnAskCollision(item, remember) : 0;
    // Storing the choice in the option means later collisions use it without asking again.
    if (remember) options_.SetInteger(oiCollisionProc, choice);
  } catch (...) {
    RaiseWrapped(L"TformMain.DownloadItemCollision");
  }
}

void TScheduler::ReadOptionValue(TDownloadItem&, int kind, TVariant& value, int key) {
  value = options_.ReadOptionValue(kind, key);
}

void TScheduler::DownloadItemCreateThread(TDownloadItem& item, const std::wstring& url,
                                          std::unique_ptr<TTransferThread>& thread) {
  thread = CreateTransferThread(options_, cookies_, item, url);
}

void TScheduler::DownloadItemStateChange(TDownloadItem& item) {
  try {
    if (item.state == isPreparing) {
      ActiveItems.Add(&item);
      StatusChanged();
    } else if (IsEnded(item.state)) {
      ItemEnded(item);
    }
  } catch (...) {
    RaiseWrapped(L"TformMain.DownloadItemStateChange");
  }
}

void TScheduler::ItemEnded(TDownloadItem& item) {
  // The item is removed only if it is found there, since IndexOf returns a negative value when it
  // is absent.
  int at = ActiveItems.IndexOf(&item);
  if (at >= 0) ActiveItems.Extract(at);
  if (item.state == isComplete) {
    // A rejected item returns before the status update and the end-of-batch check, because it is
    // going to retry.
    if (RejectedByChecker(item)) return;
    ItemCompleted(item);
  } else if (item.state == isFailed) {
    // An aborted item adds to neither counter.
    ++ErrorCount;
  }
  StatusChanged();
  // The notice fires only when no item is active and none is at or below isWaiting.
  if (ActiveItems.Count() == 0 && WaitingCount() == 0 && OnNotifyCompletion) OnNotifyCompletion();
}

// An incomplete file goes and the item retries: no success, no move, no notice. The retry
// wait keeps the item's slot, as every retry wait does.
bool TScheduler::RejectedByChecker(TDownloadItem& item) {
  bool complete = true;
  // A false return from CheckFile, or a result saying the file is complete, lets the item through.
  // Only a check that answers "incomplete" deletes the file.
  if (!checkers_.CheckFile(item.fileName, complete) || complete) return false;
  ShellDeleteQuietly(item.fileName);
  // The item is added back because ItemEnded removed it from ActiveItems just before.
  ActiveItems.Add(&item);
  item.SetState(isRetryWait);
  return true;
}

void TScheduler::ItemCompleted(TDownloadItem& item) {
  // This holds the path from before the move below.
  LastCompletedFile = item.fileName;
  // When the history timing option is 1, the finished row is removed at once. The item lives on in
  // RemovedItems while it is moved.
  if (options_.GetInteger(oiDeleteHistoryTiming) == 1) {
    int row = DownloadItems.IndexOf(&item);
    if (row >= 0) RemoveItem(row);
  }
  MoveToDestination(item);
  StartHostCooldown(options_.Tree(), item.location, HostCooldowns);
  ++SuccessCount;
}

void TScheduler::MoveToDestination(TDownloadItem& item) {
  std::wstring folder;
  if (!options_.Destinations().MatchDestination(item.fileName, dmFileName, folder)) {
    // With no matching destination, the file moves into a subfolder of its own folder named after
    // today's date, if the item allows it.
    if (item.acceptAutoFolderChange) item.MoveToFolder(FolderOf(item.fileName) + DateFolderName());
    return;
  }
  folder = WithBackslash(folder);
  if (Lower(folder) == Lower(FolderOf(item.fileName))) return;
  try {
    // ForceDirectories makes the whole chain of folders, and any std::exception it throws leaves
    // the file where it is.
    ForceDirectories(folder);
  } catch (const std::exception&) {
    return;  // a folder that cannot be made leaves the file where it is
  }
  item.AddLog(L"MatchDest", folder);
  ShellMoveToFolder(item.fileName, folder);
  // fileName is rewritten to the new folder once the shell move has been asked for.
  item.fileName = folder + NameOf(item.fileName);
}

// ---- counters ----

void TScheduler::StatusChanged() {
  if (OnStatusChanged) OnStatusChanged();
}

void TScheduler::AdjustStateCounters(int state, int delta) {
  // A negative `delta` takes an item's state back out of the counters.
  if (state == isComplete) SuccessCount += delta;
  if (state == isFailed) ErrorCount += delta;
}

void TScheduler::RecountStates() {
  // Only DownloadItems is counted, so removed items drop out of both counters.
  SuccessCount = ErrorCount = 0;
  for (int i = 0; i < DownloadItems.Count(); ++i) AdjustStateCounters(DownloadItems.Get(i)->state, 1);
  StatusChanged();
}

int TScheduler::WaitingCount() const {
  try {
    int count = 0;
    // This counts every state at or below isWaiting, which relies on the order of the state
    // values.
    for (int i = 0; i < DownloadItems.Count(); ++i) count += DownloadItems.Get(i)->state <= isWaiting;
    return count;
  } catch (...) {
    RaiseWrapped(L"TformMain.WaitingCount");
  }
}

// ---- removal ----

void TScheduler::RemoveItem(int row) {
  // Extract takes the item out of the view list, and RemovedItems holds it until a purge finds it
  // idle.
  RemovedItems.Add(DownloadItems.Extract(row));
  if (OnRowsRemoved) OnRowsRemoved();
  RecountStates();
}

void TScheduler::PurgeRemovedItems() {
  // The walk runs backwards so that each extraction leaves the indexes still to be visited
  // unchanged.
  for (int i = RemovedItems.Count() - 1; i >= 0; --i)
    if (RemovedItems.Get(i)->IsIdle()) RemovedItems.Extract(i);
}

void TScheduler::SaveList() {
  // The save is attempted again for as long as OnSaveFailed returns true. Without a hook, there is
  // one attempt, and exceptions that are not std::exception propagate.
  for (;;) {
    try {
      DownloadItems.SaveToFile(QueueFileName);
      return;
    } catch (const std::exception& e) {
      if (!OnSaveFailed || !OnSaveFailed(ExceptionMessage(e))) return;
    }
  }
}
