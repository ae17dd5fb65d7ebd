// The notification-area icon: minimizing with MinimizeToTray hides the window behind it, a click
// on it brings the window back.
#include "app/main/MainForm.h"

#include "app/Texts.h"
#include "app/main/CommandIds.h"

namespace {
// The shell posts this to the window on mouse events over the icon; with no version set it carries
// the mouse message in lParam, which TrayNotify reads.
constexpr UINT kTrayMessage = WM_APP + 1;
}

void TformMain::CreateTrayIcon() {
  tray_.cbSize = sizeof tray_;
  tray_.hWnd = handle_;
  tray_.uID = 1;
  tray_.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  tray_.uCallbackMessage = kTrayMessage;
  tray_.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(idAppIcon));
  // Falls back to the stock application icon when the module has no icon resource of that id.
  if (!tray_.hIcon) tray_.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  lstrcpynW(tray_.szTip, app_texts::kProgramTitle, static_cast<int>(std::size(tray_.szTip)));
}

void TformMain::ShowTrayIcon(bool visible) {
  // Keeps NIM_ADD and NIM_DELETE paired: a second add or a second delete of the same icon is never
  // sent.
  if (visible == trayVisible_) return;
  trayVisible_ = visible;
  Shell_NotifyIconW(visible ? NIM_ADD : NIM_DELETE, &tray_);
}

// A window hidden behind the tray icon counts as minimized too.
bool TformMain::ProgramMinimized() const { return IsIconic(handle_) || !IsWindowVisible(handle_); }

void TformMain::MinimizeProgram() {
  if (minimizeToTray_) {
    ShowWindow(handle_, SW_MINIMIZE);
    ShowWindow(handle_, SW_HIDE);
    ShowTrayIcon(true);
  } else {
    ShowWindow(handle_, SW_MINIMIZE);
  }
}

void TformMain::actionShowMainForm() {
  ShowWindow(handle_, SW_RESTORE);
  ShowWindow(handle_, SW_SHOWNORMAL);
  SetForegroundWindow(handle_);
  ShowTrayIcon(false);
}

void TformMain::TrayNotify(LPARAM lParam) {
  if (lParam == WM_LBUTTONUP || lParam == WM_LBUTTONDBLCLK) actionShowMainForm();
}
