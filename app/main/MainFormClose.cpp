// Closing: confirmation, stopping every transfer, the bounded waits, and the saves.
#include "app/main/MainForm.h"

#include <commctrl.h>

#include "app/Texts.h"
#include "app/notice/BalloonWindow.h"
#include "common/Exceptions.h"
#include "common/FileSystem.h"

namespace {
// This bounds each wait loop separately, so a close that also prunes history can wait up to twice
// this long.
constexpr DWORD kCloseWaitMilliseconds = 10000;

// Lets the transfers' events reach the window while `busy` holds, for at most ten seconds.
template <class Busy>
void ProcessMessagesWhile(Busy busy) {
  DWORD start = GetTickCount();
  // The unsigned DWORD subtraction stays correct when GetTickCount wraps around.
  while (busy() && GetTickCount() - start < kCloseWaitMilliseconds) {
    MSG message;
    // This drains every message of the thread, so transfer events and window messages keep being
    // handled during the wait.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // The short sleep keeps the loop from spinning at full CPU between checks.
    Sleep(10);
  }
}
}  // namespace

bool TformMain::FormCloseQuery() {
  try {
    // With nothing downloading, the close goes ahead without a question. Cancel returns false and
    // keeps the window open.
    if (!Downloading()) return true;
    if (MessageBoxW(handle_, app_texts::kConfirmExit, app_texts::kConfirmCaption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
      return false;
    actionStopAll();
    return true;
  } catch (...) {
    RaiseWrapped(L"TformMain.FormCloseQuery");
  }
}

void TformMain::FormClose() {
  try {
    // closing_ is set first so that NotifyCompletion ignores the batch endings caused by the stop
    // below.
    closing_ = true;
    KillTimer(handle_, kTimerInternal);
    balloon_.reset();
    // Stopping comes before the wait, so the wait only covers the time transfers need to wind
    // down.
    actionStopAll();
    WaitForActiveItems();
    if (options_.GetInteger(oiDeleteHistoryTiming) == 2) {
      actionRefresh();
      // Idle removed items are dropped from the back, which keeps the indexes still to visit
      // valid. The wait ends when none are left or time runs out.
      ProcessMessagesWhile([this] {
        for (int i = RemovedItems.Count() - 1; i >= 0; --i)
          if (RemovedItems.Get(i)->IsIdle()) RemovedItems.Extract(i);
        return RemovedItems.Count() > 0;
      });
    }
    SaveOptions();
    SaveList();
    SavePresets();
    // The crash marker is deleted only after all three saves. If one of them throws, the marker
    // stays and the next start aborts the unfinished items.
    DeleteFileW(ProgramFolderFile(L"lastcode.dat").c_str());
  } catch (...) {
    RaiseWrapped(L"TformMain.FormClose");
  }
}

void TformMain::WaitForActiveItems() {
  ProcessMessagesWhile([this] { return ActiveItems.Count() > 0; });
}

void TformMain::SaveList() { scheduler_.SaveList(); }

void TformMain::SavePresets() {
  std::wstring path = ProgramFolderFile(L"DefaultFolders.xml");
  presets_.SaveToXMLFile(path);
}

void TformMain::FormDestroy() {
  try {
    KillTimer(handle_, kTimerInternal);
    ShowTrayIcon(false);
    // The window is unregistered and its property removed, so other instances no longer find it.
    if (appInstances_) appInstances_->UnregisterWindow(handle_);
    appInstances_.reset();
    RemoveProp(handle_, L"hQuarrow.appinst");
    // The image lists are created in LoadToolbarImages and destroyed here, because the toolbar
    // does not free them itself.
    if (toolbarImages_) ImageList_Destroy(toolbarImages_);
    if (toolbarDisabledImages_) ImageList_Destroy(toolbarDisabledImages_);
    if (systemCommands_) DestroyMenu(systemCommands_);
  } catch (...) {
    RaiseWrapped(L"TformMain.FormDestroy");
  }
}
