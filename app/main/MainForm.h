// The main window: it owns the options, the queue and its lists, the folder presets and the
// program's shared block; it starts up, ticks once a second, tells the end of a batch and saves
// everything when it closes. One source file per concern: MainFormStartup (creation, options,
// first tick), MainFormFrame (window, controls, layout), MainFormActions (menu commands),
// MainFormTray, MainFormNotice (completion), MainFormClose (closing and saving).
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/instance/AppInstances.h"
#include "app/intake/MakeRequestDownloadItem.h"
#include "app/menus/FolderTreeMenus.h"
#include "app/scheduler/Scheduler.h"
#include "common/Thread.h"
#include "download/checkers/CompleteCheckerList.h"
#include "download/log/LogManager.h"
#include "download/queue/DownloadItemList.h"
#include "net/cookies/CookieManager.h"
#include "settings/options/QuarrowOptions.h"
#include "settings/presets/FolderTree.h"

class TBalloonWindow;

class TformMain {
public:
  // Private window messages.
  static constexpr UINT WM_BALLOONHINT = 5584;       // wParam: milliseconds on screen
  static constexpr UINT WM_TOGGLEMAINWINDOW = 5585;
  static constexpr UINT kTimerInternal = 1;

  explicit TformMain(std::vector<std::wstring> arguments);
  ~TformMain();
  TformMain(const TformMain&) = delete;
  TformMain& operator=(const TformMain&) = delete;

  // Creates the window and everything it owns; raises "TformMain.FormCreate" on failure.
  void FormCreate();
  // Shows the window as the settings ask (minimized, to the tray, or normal).
  void ShowInitially();
  HWND Handle() const { return handle_; }
  HACCEL Accelerators() const { return accelerators_; }

  void LoadOptions();
  void SaveOptions();
  void NotifyCompletion();

private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleNotify(NMHDR& header);

  // ---- MainFormFrame ----
  void CreateFrame();
  void CreateToolbar();
  void LoadToolbarImages();
  void CreateStatusBar();
  void CreateItemList();
  void CreateLogPane();
  void AddSystemCommands();
  void ApplyFont();
  void Layout();
  int LogPaneHeight() const;
  void SetLogPaneHeight(int height);
  bool OnSplitter(int y) const;
  void SplitterMouse(UINT message, LPARAM lParam);
  void RefreshRows();
  void UpdateStatusBar();
  void UpdateCaption();
  void ItemDisplayText(NMLVDISPINFOW& info);
  void AppendLog(const std::wstring& line);
  void SetMenuCheck(UINT command, bool checked);
  std::vector<int> SelectedRows() const;

  // ---- MainFormStartup ----
  void ReplaceBrowserQueryAnswer();
  void CreateLists();
  void StartupTimerTimer();
  void StartTicking();
  void RestoreList();
  void AbortInterruptedItems();
  void ScrollToSavedOffset();
  void InstallItemCallbacks(TDownloadItem& item);
  void LoadPresets();
  void LoadHostsFile();
  void WMNotifyCommonMemory();
  void QueueRequest(const std::vector<std::wstring>& fields);
  void ApplyAlphaBlend();

  // ---- the tick; the scheduler does the work (MainFormScheduler) ----
  void InternalTimerTimer();
  void ConnectScheduler();
  void RecountStates() { scheduler_.RecountStates(); }
  int WaitingCount() const { return scheduler_.WaitingCount(); }
  bool Downloading() const { return scheduler_.Downloading(); }

  // ---- MainFormActions ----
  void Execute(UINT command);
  void actionStart();
  void actionStartAll();
  void actionStartNow();
  void actionStopAll();
  void actionCancel();
  void actionRefresh();
  void actionEscKey();
  void actionCopy();
  void actionSelectAll();
  void actionSelectReverse();
  void actionToggleToolbar();
  void actionToggleLogView();
  void actionToggleMainWindow();
  void actionDownloadManagerEnabled();
  void actionShowParams();
  void actionCookieImportFromIE();
  void EnableImplementedCommands();

  // ---- MainFormTray ----
  void CreateTrayIcon();
  void ShowTrayIcon(bool visible);
  void MinimizeProgram();
  void actionShowMainForm();
  bool ProgramMinimized() const;
  void TrayNotify(LPARAM lParam);

  // ---- MainFormNotice ----
  void WMBalloonHint(WPARAM milliseconds);

  // ---- MainFormClose ----
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  void WaitForActiveItems();
  void SaveList();
  void SavePresets();

  std::wstring ProgramFile(const wchar_t* extension) const;
  std::wstring ProgramFolderFile(const wchar_t* name) const;

  std::vector<std::wstring> arguments_;
  HWND handle_ = nullptr;
  HWND toolbar_ = nullptr, statusBar_ = nullptr, itemList_ = nullptr, logPane_ = nullptr;
  HMENU systemCommands_ = nullptr;
  HACCEL accelerators_ = nullptr;
  HIMAGELIST toolbarImages_ = nullptr, toolbarDisabledImages_ = nullptr;
  UniqueGdiObject font_;
  UINT getIEHandleMessage_ = 0;

  TSynchronizer synchronizer_;  // the transfer threads' events reach the GUI thread through it
  TCookieManager cookies_;
  TCompleteCheckerList checkers_;  // before the options, which refer to it
  TQuarrowOptions options_;
  TLogManager logManager_;
  TDownloadItemList DownloadItems{true, &logManager_};
  TDownloadItemList ActiveItems{false};
  TDownloadItemList RemovedItems{true};
  std::deque<TMakeRequestDownloadItem> RequestQueue;
  TScheduler scheduler_{options_, checkers_, cookies_, DownloadItems, ActiveItems, RemovedItems, RequestQueue};
  std::vector<std::wstring> hostNames_;
  TFolderTree presets_;
  std::unique_ptr<TFolderTreeMenus> presetMenus_;
  std::unique_ptr<TAppInstances> appInstances_;
  std::unique_ptr<TBalloonWindow> balloon_;
  NOTIFYICONDATAW tray_ = {};
  bool trayVisible_ = false;
  bool minimizeToTray_ = true;

  // The scheduler keeps the counters; the status bar and the notice read them here.
  int& SuccessCount = scheduler_.SuccessCount;
  int& ErrorCount = scheduler_.ErrorCount;
  bool startupDone_ = false;
  bool closing_ = false;
  bool toolbarVisible_ = true, logViewVisible_ = false, logViewMinimized_ = false;
  int logViewHeight_ = 120;
  int splitterDragStart_ = -1;
  std::wstring NotifyMessage;
  std::wstring& LastCompletedFile = scheduler_.LastCompletedFile;
};
