// What the scheduler asks of the main window: the status bar, the rows, the collision
// question, the end-of-batch notice and the question after a failed queue save.
#include "app/main/MainForm.h"

#include "app/Texts.h"
#include "app/scheduler/CollisionDialog.h"

void TformMain::ConnectScheduler() {
  scheduler_.QueueFileName = ProgramFile(L".lst");
  scheduler_.OnStatusChanged = [this] { UpdateStatusBar(); };
  scheduler_.OnRowsRemoved = [this] {
    ListView_SetItemState(itemList_, -1, 0, LVIS_SELECTED);
    RefreshRows();
  };
  scheduler_.OnNotifyCompletion = [this] { NotifyCompletion(); };
  scheduler_.OnTickDisplay = [this](int) {
    if (!ProgramMinimized()) RefreshRows();
  };
  scheduler_.OnAskCollision = [this](TDownloadItem& item, bool& remember) {
    return ShowCollisionDialog(handle_, item.fileName, remember);
  };
  scheduler_.OnSaveFailed = [this](const std::wstring& message) {
    return MessageBoxW(handle_, message.c_str(), app_texts::kErrorCaption, MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY;
  };
}
