// The Win32 side of the preset menus: entries carry their node in the item data (the entry's
// tag), a group's sub-menu carries its group in the menu data and starts with one placeholder
// entry until it is first opened. TFolderTree::BuildMenu is the only caller; owners of the menus
// see only the command range below.
#pragma once
#include <windows.h>

#include <string>

// Folder entries get command ids from this range, so an owner keeps its own menu commands
// outside it. The last id marks the placeholder of a sub-menu not yet filled.
constexpr UINT kFolderCommandFirst = 0xE000;
constexpr UINT kFolderCommandLast = 0xEFFE;
constexpr UINT kPlaceholderCommand = 0xEFFF;

struct TMenuEntry {
  std::wstring caption;
  UINT commandId = 0;         // 0: choosing the entry does nothing
  ULONG_PTR tag = 0;          // the node the entry stands for
  HBITMAP bitmap = nullptr;   // borrowed: the menu does not free it
  HMENU subMenu = nullptr;    // owned by the menu once appended
};

void AppendMenuEntry(HMENU menu, const TMenuEntry& entry);

// A new pop-up menu tagged with `tag`, holding only the placeholder.
HMENU CreatePendingSubMenu(ULONG_PTR tag);
bool StartsWithPlaceholder(HMENU menu);
// Without this style, entries with a picture and entries without one (the owner's own, groups)
// get their text at different places, and the widest caption may be cut short.
void ShareCheckAndBitmapColumn(HMENU menu);
// The menu data; 0 for a menu that never got a tag (the owner's own menus).
ULONG_PTR MenuTag(HMENU menu);
