// The menu, toolbar and shortcut commands of the main window.
#include "app/main/MainForm.h"

#include <commctrl.h>

#include "app/main/CommandIds.h"
#include "common/Exceptions.h"

namespace {
// Commands that work now; the others stay greyed until their part of the program exists.
constexpr UINT kImplemented[] = {
    cmStart, cmStartAll, cmStartNow, cmCancel, cmStopAll, cmRefresh, cmExit, cmEscKey, cmCopy, cmSelectAll, cmSelectReverse,
    cmToggleToolbar, cmToggleLogView, cmToggleMainWindow, cmDownloadManagerEnabled, cmShowParams, cmShowMainForm, cmCookieImportFromIE,
};
}  // namespace

// Every command id from cmStart through cmAbout is set in both the menu bar and the system menu:
// ids found in kImplemented are enabled and all others are greyed. The same state goes to the
// toolbar button with that id.
void TformMain::EnableImplementedCommands() {
  for (HMENU menu : {GetMenu(handle_), GetSystemMenu(handle_, FALSE)})
    for (UINT id = cmStart; id <= cmAbout; ++id) {
      bool enabled = std::find(std::begin(kImplemented), std::end(kImplemented), id) != std::end(kImplemented);
      // MF_BYCOMMAND makes the id select the item wherever it sits in the menu, submenus included.
      EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
      SendMessageW(toolbar_, TB_ENABLEBUTTON, id, enabled);
    }
}

// Each fixed command calls its own action. Any other id falls through to the preset menus.
void TformMain::Execute(UINT command) {
  switch (command) {
    case cmStart: actionStart(); break;
    case cmStartAll: actionStartAll(); break;
    case cmStartNow: actionStartNow(); break;
    case cmCancel: actionCancel(); break;
    case cmStopAll: actionStopAll(); break;
    case cmRefresh: actionRefresh(); break;
    case cmEscKey: actionEscKey(); break;
    // PostMessageW only queues the close, so the command returns first and closing then runs
    // through the normal WM_CLOSE path.
    case cmExit: PostMessageW(handle_, WM_CLOSE, 0, 0); break;
    case cmCopy: actionCopy(); break;
    case cmSelectAll: actionSelectAll(); break;
    case cmSelectReverse: actionSelectReverse(); break;
    case cmToggleToolbar: actionToggleToolbar(); break;
    case cmToggleLogView: actionToggleLogView(); break;
    case cmToggleMainWindow: PostMessageW(handle_, WM_TOGGLEMAINWINDOW, 0, 0); break;
    case cmShowMainForm: actionShowMainForm(); break;
    case cmDownloadManagerEnabled: actionDownloadManagerEnabled(); break;
    case cmShowParams: actionShowParams(); break;
    case cmCookieImportFromIE: actionCookieImportFromIE(); break;
    // Until FormCreate has built presetMenus_, unknown ids are dropped here.
    default:
      // Folder presets chosen from a preset menu.
      if (presetMenus_) presetMenus_->FolderCommand(command);
  }
}

void TformMain::actionStart() {
  scheduler_.actionStart(SelectedRows());
  RefreshRows();
}

void TformMain::actionStartAll() {
  scheduler_.actionStartAll();
  RefreshRows();
}

void TformMain::actionStartNow() {
  scheduler_.actionStartNow(SelectedRows());
  RefreshRows();
}

void TformMain::actionCancel() {
  scheduler_.actionCancel(SelectedRows());
  RefreshRows();
}

void TformMain::actionStopAll() {
  scheduler_.actionStopAll();
  RefreshRows();
}

// Finished rows leave the view (with Shift also the stopped ones).
void TformMain::actionRefresh() { scheduler_.actionRefresh(GetKeyState(VK_SHIFT) < 0); }

void TformMain::actionEscKey() {
  // Option values 1 to 4 pick close, minimize, cancel selected or stop all. Any other value, such
  // as 0, makes Esc do nothing.
  switch (options_.GetInteger(oiEscAction)) {
    case 1: PostMessageW(handle_, WM_CLOSE, 0, 0); break;
    case 2: MinimizeProgram(); break;
    case 3: actionCancel(); break;
    case 4: actionStopAll(); break;
  }
}

void TformMain::actionCopy() {
  std::wstring text;
  // Each selected row's location ends with CRLF, so two rows give "a\r\nb\r\n".
  for (int row : SelectedRows()) text += DownloadItems.Get(row)->location + L"\r\n";
  // An empty selection returns before the clipboard is opened, which leaves the clipboard's
  // current contents in place.
  if (text.empty() || !OpenClipboard(handle_)) return;
  EmptyClipboard();
  // The size includes the terminating null. For "a\r\n", that is (3 + 1) × 2 = 8 bytes.
  size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  // SetClipboardData needs GMEM_MOVEABLE memory. If the allocation fails, the clipboard has
  // already been emptied and stays empty.
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);  // the clipboard owns it once set
  }
  CloseClipboard();
}

// Item index -1 applies the state to every row of the list view.
void TformMain::actionSelectAll() { ListView_SetItemState(itemList_, -1, LVIS_SELECTED, LVIS_SELECTED); }

void TformMain::actionSelectReverse() {
  for (int row = 0; row < DownloadItems.Count(); ++row) {
    // Each row is flipped on its own, so with rows 0 and 2 of 4 selected, rows 1 and 3 end up
    // selected.
    bool selected = ListView_GetItemState(itemList_, row, LVIS_SELECTED) != 0;
    ListView_SetItemState(itemList_, row, selected ? 0 : LVIS_SELECTED, LVIS_SELECTED);
  }
}

void TformMain::actionToggleToolbar() {
  // The flag, the check mark in both menus and the control layout are kept in step. Layout reads
  // the flag to show or hide the toolbar.
  toolbarVisible_ = !toolbarVisible_;
  SetMenuCheck(cmToggleToolbar, toolbarVisible_);
  Layout();
}

void TformMain::actionToggleLogView() {
  logViewVisible_ = !logViewVisible_;
  SetMenuCheck(cmToggleLogView, logViewVisible_);
  Layout();
}

void TformMain::actionToggleMainWindow() {
  if (ProgramMinimized()) actionShowMainForm();
  else MinimizeProgram();
}

// The browser plug-in reads this switch from the settings file: it is written at once.
void TformMain::actionDownloadManagerEnabled() {
  // The new value is the inverse of the stored option, not of the menu check.
  bool enabled = !options_.GetBoolean(obDownloadManagerEnabled);
  options_.SetBoolean(obDownloadManagerEnabled, enabled);
  SetMenuCheck(cmDownloadManagerEnabled, enabled);
  // The whole options set is written, not only this switch.
  options_.SaveToFile(ProgramFile(L".ini"));
}

void TformMain::actionShowParams() {
  std::wstring text;
  // Arguments are joined with ", ", so {"a", "b"} gives "a, b". With no arguments, part 4 of the
  // status bar is cleared.
  for (const std::wstring& argument : arguments_) text += (text.empty() ? L"" : L", ") + argument;
  SendMessageW(statusBar_, SB_SETTEXTW, 4, reinterpret_cast<LPARAM>(text.c_str()));
}

void TformMain::actionCookieImportFromIE() { ImportIECookies(cookies_); }
