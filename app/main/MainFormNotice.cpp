// The end of a batch: message, balloon, commands and the optional close.
#include "app/main/MainForm.h"

#include "app/Texts.h"
#include "app/notice/BalloonText.h"
#include "app/notice/BalloonWindow.h"
#include "app/notice/CompletionNotice.h"
#include "app/notice/PathVariables.h"
#include "common/Exceptions.h"
#include "common/FileSystem.h"

void TformMain::NotifyCompletion() {
  // During FormClose no notice, command or close is triggered.
  if (closing_) return;
  try {
    TBatchCounts counts = CountStartedItems(DownloadItems);
    bool balloon = options_.GetBoolean(obBalloonOnComplete);
    bool commands = options_.GetBoolean(obCommandsOnComplete);
    if (balloon || commands) {
      // The message is built only when the balloon or the commands will use it.
      NotifyMessage = CompletionMessage(counts);
      // The wParam value 4000 arrives in WMBalloonHint as the balloon's display time in
      // milliseconds.
      if (balloon) PostMessageW(handle_, WM_BALLOONHINT, 4000, 0);
    }
    if (commands) {
      // The variables are set before the commands run, so the command lines can refer to them.
      SetPathVariable(L"TITLE", app_texts::kProgramTitle);
      SetPathVariable(L"MESSAGE", NotifyMessage);
      SetPathVariable(L"FILENAME", LastCompletedFile);
      RunCompletionCommands(options_.GetString(osCommandsComplete), AppFolder());
    }
    if (options_.GetBoolean(obCloseOnComplete) && MayCloseOnComplete(counts)) PostMessageW(handle_, WM_CLOSE, 0, 0);
  } catch (...) {
    RaiseWrapped(L"TformMain.NotifyCompletion");
  }
}

void TformMain::WMBalloonHint(WPARAM milliseconds) {
  try {
    // An open balloon is left as it is rather than replaced.
    if (balloon_ && balloon_->IsOpen()) return;
    balloon_ = std::make_unique<TBalloonWindow>();
    balloon_->Show(BalloonText(ReadBalloonTemplate(AppFolder()), NotifyMessage), static_cast<UINT>(milliseconds));
  } catch (...) {
    RaiseWrapped(L"TformMain.WMBalloonHint");
  }
}
