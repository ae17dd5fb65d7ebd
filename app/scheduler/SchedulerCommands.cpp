// The user's commands that change scheduling: start, start all, start now, stop, stop all,
// refresh and the row labels. Each wraps its failures in the window's operation name.
#include "app/scheduler/Scheduler.h"

#include "common/Exceptions.h"

namespace {

// True while an item is being prepared or is transferring; the start commands below leave such
// items as they are, and every command rethrows a failure through RaiseWrapped under its own
// operation name.
bool IsStarting(int state) { return state == isPreparing || state == isRunning; }

}  // namespace

void TScheduler::actionStart(const std::vector<int>& rows) {
  try {
    for (int row : rows) {
      TDownloadItem* item = DownloadItems.Get(row);
      if (IsStarting(item->state)) continue;
      // The old state is taken out of the state counters before the state changes, because the
      // counters follow the state being left: a complete item lowers SuccessCount by one, a failed
      // one lowers ErrorCount.
      AdjustStateCounters(item->state, -1);
      item->SetState(isWaiting);
    }
  } catch (...) {
    RaiseWrapped(L"TformMain.actionStartExecute");
  }
}

void TScheduler::actionStartAll() {
  try {
    // Every item that is neither running nor complete becomes waiting, from the last row up; the
    // state counters are not touched here.
    for (int i = DownloadItems.Count() - 1; i >= 0; --i) {
      TDownloadItem* item = DownloadItems.Get(i);
      if (item->state != isRunning && item->state != isComplete) item->SetState(isWaiting);
    }
  } catch (...) {
    RaiseWrapped(L"TformMain.actionStartAllExecute");
  }
}

// Bypasses MaxDownloadNum and the limiter; a retry wait is cut short (idle first, so the
// start counts as a fresh one with its retries reset).
void TScheduler::actionStartNow(const std::vector<int>& rows) {
  try {
    for (int row : rows) {
      TDownloadItem* item = DownloadItems.Get(row);
      if (item->state == isRetryWait) item->SetState(isIdle);
      if (!IsStarting(item->state)) item->StartQueued();
    }
  } catch (...) {
    RaiseWrapped(L"TformMain.actionStartNowExecute");
  }
}

void TScheduler::actionCancel(const std::vector<int>& rows) {
  try {
    // Rows are aborted in the reverse of the order given.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) DownloadItems.Get(*row)->Abort();
  } catch (...) {
    RaiseWrapped(L"TformMain.actionCancelExecute");
  }
}

void TScheduler::actionStopAll() {
  try {
    for (int i = DownloadItems.Count() - 1; i >= 0; --i) DownloadItems.Get(i)->Abort();
  } catch (...) {
    RaiseWrapped(L"TformMain.actionStopAllExecute");
  }
}

void TScheduler::actionRefresh(bool withAborted) {
  try {
    // Walks backwards because Extract(i) takes the item out and shifts the rows after it, while
    // rows below i keep their items. With states complete, aborted, failed, idle, complete and
    // withAborted false, rows 4 then 0 go, leaving aborted, failed, idle.
    for (int i = DownloadItems.Count() - 1; i >= 0; --i) {
      int state = DownloadItems.Get(i)->state;
      if (state == isComplete || (withAborted && state == isAborted)) {
        // Extracted items are kept in RemovedItems, not freed here.
        RemovedItems.Add(DownloadItems.Extract(i));
      }
    }
    // The view is told once, after the loop, and the counters are then rebuilt from the items
    // left.
    if (OnRowsRemoved) OnRowsRemoved();
    RecountStates();
  } catch (...) {
    RaiseWrapped(L"TformMain.actionRefreshExecute");
  }
}

void TScheduler::labelDownloadClick(int row) {
  try {
    TDownloadItem* item = DownloadItems.Get(row);
    int state = item->state;
    // Only an idle item or one that IsEnded accepts goes back to waiting; an item in retry wait,
    // for instance, is left alone.
    if (state != isIdle && !IsEnded(state)) return;
    AdjustStateCounters(state, -1);
    item->SetState(isWaiting);
  } catch (...) {
    RaiseWrapped(L"TformMain.labelDownloadClick");
  }
}

void TScheduler::labelAbortClick(int row) {
  try {
    DownloadItems.Get(row)->Abort();
  } catch (...) {
    RaiseWrapped(L"TformMain.labelAbortClick");
  }
}

void TScheduler::labelCancelClick(int row) {
  try {
    DownloadItems.Get(row)->Cancel();
  } catch (...) {
    RaiseWrapped(L"TformMain.labelCancelClick");
  }
}
