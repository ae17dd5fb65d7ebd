#include "common/WindowPlacement.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <vector>

#include "common/TextCodec.h"
#include "common/Win32Error.h"

namespace {

constexpr size_t kFieldCount = 9;

// Where a window without a usable saved placement goes, and how much of the screen it leaves free.
constexpr int kFallbackLeft = 64;
constexpr int kFallbackTop = 64;
constexpr int kFallbackMarginX = 320;
constexpr int kFallbackMarginY = 240;

WINDOWPLACEMENT ReadPlacement(HWND form, const wchar_t* operation) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (!GetWindowPlacement(form, &placement)) RaiseLastWin32Error(operation);
  return placement;
}

int CurrentShowCommand(HWND form) {
  if (IsIconic(form)) return SW_SHOWMINIMIZED;
  if (IsZoomed(form)) return SW_SHOWMAXIMIZED;
  return SW_SHOWNORMAL;
}

int SavedState(HWND form, bool applicationMinimized) {
  if (applicationMinimized || IsIconic(form)) return 1;
  if (IsZoomed(form)) return 2;
  return 0;
}

// A rectangle that begins past the far edge of the screen would restore out of sight.
void PullInsideScreen(LONG& nearEdge, LONG& farEdge, int screenSize) {
  if (screenSize < nearEdge) {
    farEdge -= nearEdge;
    nearEdge = 0;
  }
}

std::vector<std::wstring> SplitFields(const std::wstring& text) {
  std::vector<std::wstring> fields;
  if (text.empty()) return fields;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(L',', start);
    fields.push_back(Trim(text.substr(start, comma == std::wstring::npos ? comma : comma - start)));
    if (comma == std::wstring::npos) return fields;
    start = comma + 1;
  }
}

// A whole decimal number within 32 bits; anything else (empty, trailing text, overflow) is no
// number, so the caller keeps what it had.
bool ParseField(const std::wstring& field, LONG& value) {
  size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == L'+' || field[i] == L'-')) negative = field[i++] == L'-';
  if (i == field.size()) return false;
  long long magnitude = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < L'0' || field[i] > L'9') return false;
    magnitude = magnitude * 10 + (field[i] - L'0');
    if (magnitude > static_cast<long long>(INT_MAX) + 1) return false;
  }
  long long result = negative ? -magnitude : magnitude;
  if (result > INT_MAX) return false;
  value = static_cast<LONG>(result);
  return true;
}

int StateShowCommand(const std::wstring& field, HWND form) {
  LONG state = -1;
  ParseField(field, state);
  switch (state) {
    case 0: return SW_SHOWNORMAL;
    case 1: return SW_SHOWMINIMIZED;
    case 2: return SW_SHOWMAXIMIZED;
    default: return CurrentShowCommand(form);
  }
}

int ApplyFields(const std::vector<std::wstring>& fields, HWND form) {
  int showCommand = StateShowCommand(fields[0], form);
  WINDOWPLACEMENT placement = ReadPlacement(form, L"RestorePlacement");
  LONG* targets[] = {&placement.ptMinPosition.x,    &placement.ptMinPosition.y,
                     &placement.ptMaxPosition.x,    &placement.ptMaxPosition.y,
                     &placement.rcNormalPosition.left, &placement.rcNormalPosition.top,
                     &placement.rcNormalPosition.right, &placement.rcNormalPosition.bottom};
  for (size_t i = 0; i < std::size(targets); ++i) ParseField(fields[i + 1], *targets[i]);
  placement.flags = WPF_SETMINPOSITION;
  placement.showCmd = SW_HIDE;
  // Hiding is what lets a window that is not yet shown take the placement without appearing;
  // one that was on screen comes back in its stored state.
  bool wasVisible = IsWindowVisible(form);
  SetWindowPlacement(form, &placement);
  if (wasVisible) ShowWindow(form, showCommand);
  return showCommand;
}

// The fallback rectangle for a window of the given bounds: at the fixed place, its size kept
// within the screen less the margins.
RECT FallbackRect(const RECT& bounds) {
  LONG width = std::min<LONG>(GetSystemMetrics(SM_CXSCREEN) - kFallbackMarginX, bounds.right - bounds.left);
  LONG height = std::min<LONG>(GetSystemMetrics(SM_CYSCREEN) - kFallbackMarginY, bounds.bottom - bounds.top);
  return {kFallbackLeft, kFallbackTop, kFallbackLeft + width, kFallbackTop + height};
}

// A minimised or maximised window keeps its state; only its normal rectangle moves.
void PlaceAtFallback(HWND form) {
  if (IsIconic(form) || IsZoomed(form)) {
    WINDOWPLACEMENT placement = ReadPlacement(form, L"RestorePlacement");
    placement.rcNormalPosition = FallbackRect(placement.rcNormalPosition);
    placement.flags = 0;
    if (!IsWindowVisible(form)) placement.showCmd = SW_HIDE;
    SetWindowPlacement(form, &placement);
    return;
  }
  RECT bounds{};
  if (!GetWindowRect(form, &bounds)) RaiseLastWin32Error(L"RestorePlacement");
  RECT target = FallbackRect(bounds);
  SetWindowPos(form, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

}  // namespace

std::wstring SavePlacement(HWND form, bool applicationMinimized) {
  WINDOWPLACEMENT placement = ReadPlacement(form, L"SavePlacement");
  RECT& normal = placement.rcNormalPosition;
  PullInsideScreen(normal.left, normal.right, GetSystemMetrics(SM_CXSCREEN));
  PullInsideScreen(normal.top, normal.bottom, GetSystemMetrics(SM_CYSCREEN));
  const long values[kFieldCount] = {SavedState(form, applicationMinimized),
                                    placement.ptMinPosition.x, placement.ptMinPosition.y,
                                    placement.ptMaxPosition.x, placement.ptMaxPosition.y,
                                    normal.left, normal.top, normal.right, normal.bottom};
  std::wstring text;
  for (size_t i = 0; i < kFieldCount; ++i) {
    if (i) text += L", ";
    text += std::to_wstring(values[i]);
  }
  return text;
}

int RestorePlacement(const std::wstring& text, HWND form, bool hasDesignedPosition) {
  std::vector<std::wstring> fields = SplitFields(text);
  if (fields.size() == kFieldCount) return ApplyFields(fields, form);
  if (hasDesignedPosition) PlaceAtFallback(form);
  return CurrentShowCommand(form);
}
