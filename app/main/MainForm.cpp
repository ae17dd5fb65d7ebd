// The window procedure, the once-a-second tick and the counters the status bar shows.
#include "app/main/MainForm.h"

#include <commctrl.h>
#include <windowsx.h>

#include "app/main/CommandIds.h"
#include "app/notice/BalloonWindow.h"
#include "common/Exceptions.h"

TformMain::TformMain(std::vector<std::wstring> arguments) : arguments_(std::move(arguments)) { ConnectScheduler(); }

TformMain::~TformMain() = default;

LRESULT CALLBACK TformMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The form must come as the creation parameter; once stored, every later message reaches it,
    // while messages before WM_NCCREATE go to DefWindowProcW.
    auto* form = static_cast<TformMain*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TformMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return form->HandleMessage(message, wParam, lParam);
  } catch (const std::exception& e) {
    // What reaches the message loop is shown, as the toolkit's default handler does.
    MessageBoxW(window, ExceptionMessage(e).c_str(), nullptr, MB_OK | MB_ICONERROR);
    // Returning 0 keeps the exception from unwinding through the system's dispatch code.
    return 0;
  }
}

LRESULT TformMain::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Other programs ask for the tracked browser window; none is tracked yet.
  if (message == getIEHandleMessage_ && message != 0) return 0;
  switch (message) {
    // A second start's SendText waits in SendMessageW until this returns, so the request is
    // handled while that start still holds its hand-over mutex.
    case TAppInstances::kRequestMessage: WMNotifyCommonMemory(); return 0;
    case WM_TOGGLEMAINWINDOW: actionToggleMainWindow(); return 0;
    case WM_BALLOONHINT: WMBalloonHint(wParam); return 0;
    case WM_TIMER:
      // One timer id serves both phases: until startupDone_ is set each tick runs the startup
      // step, then the regular tick.
      if (wParam == kTimerInternal) startupDone_ ? InternalTimerTimer() : StartupTimerTimer();
      return 0;
    case WM_COMMAND: Execute(LOWORD(wParam)); return 0;
    case WM_SYSCOMMAND:
      // Ids in the command range come from entries added to the system menu and run as menu
      // commands; the low four bits of other system commands are reserved, hence the mask.
      if (wParam >= cmStart && wParam <= cmAbout) { Execute(static_cast<UINT>(wParam)); return 0; }
      if ((wParam & 0xFFF0) == SC_MINIMIZE && minimizeToTray_) { MinimizeProgram(); return 0; }
      break;
    case WM_NOTIFY: return HandleNotify(*reinterpret_cast<NMHDR*>(lParam));
    case WM_SIZE: Layout(); return 0;
    case WM_DPICHANGED: {
      const RECT& suggested = *reinterpret_cast<RECT*>(lParam);
      SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      ApplyFont();
      Layout();
      return 0;
    }
    case WM_SETCURSOR:
      // Only over the frame's own client area, not its children; returning TRUE keeps the default
      // handler from setting the cursor back.
      if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == handle_) {
        POINT point;
        GetCursorPos(&point);
        ScreenToClient(handle_, &point);
        if (splitterDragStart_ >= 0 || OnSplitter(point.y)) {
          SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
          return TRUE;
        }
      }
      break;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE:
      SplitterMouse(message, lParam);
      return 0;
    case WM_APP + 1: TrayNotify(lParam); return 0;
    case WM_CLOSE:
      // FormCloseQuery may refuse and leave the window open; otherwise FormClose runs while the
      // window and its controls still exist.
      if (FormCloseQuery()) { FormClose(); DestroyWindow(handle_); }
      return 0;
    case WM_DESTROY: FormDestroy(); PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT TformMain::HandleNotify(NMHDR& header) {
  if (header.hwndFrom == itemList_) {
    // The list asks for each row's text on demand; selection changes, single or ranged, refresh
    // the counts in the status bar.
    if (header.code == LVN_GETDISPINFOW) ItemDisplayText(reinterpret_cast<NMLVDISPINFOW&>(header));
    else if (header.code == LVN_ITEMCHANGED || header.code == LVN_ODSTATECHANGED) UpdateStatusBar();
  }
  return 0;
}

// ---- the tick ----

void TformMain::InternalTimerTimer() {
  try {
    SYSTEMTIME now;
    GetLocalTime(&now);
    scheduler_.Tick(now);
    UpdateCaption();
  } catch (...) {
    // Any exception is passed to RaiseWrapped with this method's name.
    RaiseWrapped(L"TformMain.InternalTimerTimer");
  }
}
