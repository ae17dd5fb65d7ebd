// The modal question the main window asks when a download's file exists already and the
// option says to ask: skip it, overwrite it, or download under a numbered name.
#pragma once
#include <windows.h>

#include <string>

// Returns 0 (do not download; also Esc and closing), 1 (overwrite) or 2 (numbered name);
// `remember` tells whether the user ticked "no more questions".
int ShowCollisionDialog(HWND owner, const std::wstring& path, bool& remember);

// The dialog's line about the existing file: its size and creation date.
std::wstring CollisionFileLine(const std::wstring& path);

// Control ids, for whoever drives the dialog.
enum TCollisionControl { ccIcon = 100, ccPath = 101, ccFileLine = 102, ccRemember = 103,
                         ccButtonOverwrite = 1001, ccButtonNumbered = 1002 };
