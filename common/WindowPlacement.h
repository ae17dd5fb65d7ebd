// A top-level window's placement as one line of text, so the settings can keep where the main
// window and the dialogs were and put them back at the next start. The settings code stores the
// text; each window calls SavePlacement when it closes and RestorePlacement while it is created.
//
// The text is "state, minX, minY, maxX, maxY, left, top, right, bottom": the window state
// (0 normal, 1 minimised, 2 maximised), the minimised and maximised positions, and the normal
// rectangle, in the coordinates of GetWindowPlacement.
#pragma once
#include <string>

#include <windows.h>

// The window's placement as text. `applicationMinimized` reports state 1 for a window that is not
// iconic itself because the whole program is minimised (the main window hidden to the tray).
// A normal rectangle that starts beyond the right or bottom screen edge is moved to 0 on that
// axis, keeping its size, so a window saved on a since-removed monitor comes back visible.
// Raises Exception when the window's placement cannot be read.
std::wstring SavePlacement(HWND form, bool applicationMinimized = false);

// Puts back a placement saved by SavePlacement and returns the show command (SW_SHOWNORMAL,
// SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED) of the window state it holds.
// - With exactly nine comma-separated fields the placement is applied hidden (SW_HIDE), each
//   field that is not a whole number keeping the window's current value. A window that was
//   visible is shown again at once with the returned command; a hidden one stays hidden, and the
//   caller passes the returned command to ShowWindow when it first shows it.
//   A state field other than 0, 1 or 2 keeps the window's current state.
// - With any other field count nothing is read; a window whose position is its designed default
//   (`hasDesignedPosition`) is moved to 64, 64 and shrunk to fit the screen, any other is left
//   alone. The returned command is then that of the window's current state.
// Never fails on bad text; raises Exception only when the window's placement cannot be read.
int RestorePlacement(const std::wstring& text, HWND form, bool hasDesignedPosition);
