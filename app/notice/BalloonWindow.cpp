/*
 * Shows a topmost, non-activating pop-up that one timer moves through four phases: a 500 ms delay,
 * ten 100 ms steps up, the rest time, and ten 100 ms steps down, after which the window is
 * destroyed. Show creates the window just below the work area, stores this object in the window's
 * user data and starts the timer. WindowProc routes WM_TIMER to Step and WM_PAINT to Paint through
 * that pointer. PlaceAtStep turns the phase and step into the window's top edge.
 */
#include "app/notice/BalloonWindow.h"

namespace {
constexpr const wchar_t* kBalloonClass = L"TformBalloon";
constexpr UINT_PTR kStepTimer = 1;
constexpr int kSteps = 10;

void RegisterBalloonClass(WNDPROC procedure) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
  windowClass.lpszClassName = kBalloonClass;
  // The result is not checked: from the second Show on the class already exists, registering again
  // fails, and the first registration stays in use.
  RegisterClassExW(&windowClass);
}

RECT WorkArea() {
  RECT area = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}
}  // namespace

TBalloonWindow::~TBalloonWindow() {
  // With the user data cleared, WindowProc finds no object and stops calling Step or Paint on this
  // one.
  if (window_) SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, 0);
}

void TBalloonWindow::Show(const std::wstring& text, UINT restMilliseconds) {
  text_ = text;
  rest_ = restMilliseconds;
  RegisterBalloonClass(&TBalloonWindow::WindowProc);
  RECT area = WorkArea();
  // Created with its top at the work area's bottom, so nothing shows before the first step.
  window_.Reset(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kBalloonClass, nullptr,
                                WS_POPUP | WS_BORDER, area.right - width_ - 3, area.bottom, width_, height_,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!window_) return;
  // No caption shows it, but the text stays readable to other programs, as a label's is.
  SetWindowTextW(window_.Get(), text_.c_str());
  SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  UINT dpi = GetDpiForWindow(window_.Get());
  // Sizes follow the window's DPI: 214 × 46 at 96 DPI becomes 321 × 69 at 144 DPI.
  width_ = MulDiv(214, dpi, 96);
  height_ = MulDiv(46, dpi, 96);
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
  font_.Reset(CreateFontIndirectW(&metrics.lfStatusFont));
  phase_ = phDelay;
  step_ = 0;
  PlaceAtStep();
  ShowWindow(window_.Get(), SW_SHOWNOACTIVATE);
  SetTimer(window_.Get(), kStepTimer, 500, nullptr);
}

// Up: the window rises out of the bottom edge of the work area in ten steps; down reverses it.
void TBalloonWindow::PlaceAtStep() {
  RECT area = WorkArea();
  int shown = phase_ == phRest ? kSteps : phase_ == phDown ? kSteps - step_ : phase_ == phUp ? step_ : 0;
  // At 96 DPI in step 3 up, top = bottom − 46 × 3 / 10 = bottom − 13.
  int top = area.bottom - height_ * shown / kSteps;
  SetWindowPos(window_.Get(), HWND_TOPMOST, area.right - width_ - 3, top, width_, height_, SWP_NOACTIVATE);
}

void TBalloonWindow::Step() {
  HWND window = window_.Get();
  // Falls through to the up branch, so the first step after the delay already shows 1/10 of the
  // window.
  if (phase_ == phDelay) { phase_ = phUp; step_ = 0; SetTimer(window, kStepTimer, 100, nullptr); }
  if (phase_ == phUp && ++step_ >= kSteps) { phase_ = phRest; SetTimer(window, kStepTimer, rest_, nullptr); }
  else if (phase_ == phRest) { phase_ = phDown; step_ = 0; SetTimer(window, kStepTimer, 100, nullptr); }
  else if (phase_ == phDown && ++step_ >= kSteps) { window_.Reset(); return; }
  PlaceAtStep();
}

void TBalloonWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_.Get(), &paint);
  RECT client;
  GetClientRect(window_.Get(), &client);
  InflateRect(&client, -4, -3);
  HGDIOBJ old = SelectObject(dc, font_.Get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  std::wstring text;
  for (wchar_t c : text_) text += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
  DrawTextW(dc, text.c_str(), -1, &client, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(window_.Get(), &paint);
}

LRESULT CALLBACK TBalloonWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* balloon = reinterpret_cast<TBalloonWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (balloon && message == WM_TIMER) { balloon->Step(); return 0; }
  if (balloon && message == WM_PAINT) { balloon->Paint(); return 0; }
  // Clicking the balloon leaves focus with whatever window had it.
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProcW(window, message, wParam, lParam);
}
