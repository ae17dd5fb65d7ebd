/*
 * Wraps the Win32 calls behind the preset menus: appending an entry with its tag as item data,
 * making a tagged pop-up that holds only a placeholder, and reading the tag and the placeholder
 * back. TFolderTreeMenus builds with AppendMenuEntry and CreatePendingSubMenu, and later asks
 * StartsWithPlaceholder and MenuTag which sub-menu still needs filling.
 */
#include "app/menus/FolderMenu.h"

#include "common/Handles.h"
#include "common/Win32Error.h"

void AppendMenuEntry(HMENU menu, const TMenuEntry& entry) {
  MENUITEMINFOW item{};
  item.cbSize = sizeof(item);
  item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_DATA;
  item.fType = MFT_STRING;
  // dwTypeData takes a non-const pointer, so the caption is copied for the call.
  std::wstring caption = entry.caption;
  item.dwTypeData = &caption[0];
  item.wID = entry.commandId;
  item.dwItemData = entry.tag;
  if (entry.bitmap) {
    item.fMask |= MIIM_BITMAP;
    item.hbmpItem = entry.bitmap;
  }
  // The sub-menu is ours until the menu takes it.
  UniqueMenu subMenu(entry.subMenu);
  if (subMenu) {
    item.fMask |= MIIM_SUBMENU;
    item.hSubMenu = subMenu.Get();
  }
  // Position GetMenuItemCount, taken by position (TRUE), appends after the last item.
  if (!InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &item)) RaiseLastWin32Error(L"InsertMenuItemW");
  subMenu.Release();
}

HMENU CreatePendingSubMenu(ULONG_PTR tag) {
  UniqueMenu menu(CreatePopupMenu());
  if (!menu) RaiseLastWin32Error(L"CreatePopupMenu");
  MENUINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIM_MENUDATA;
  info.dwMenuData = tag;
  // The placeholder marks the sub-menu as not filled yet; filling it removes the placeholder
  // before the menu is drawn, so it never shows.
  if (!SetMenuInfo(menu.Get(), &info) ||
      !AppendMenuW(menu.Get(), MF_STRING | MF_GRAYED, kPlaceholderCommand, L""))
    RaiseLastWin32Error(L"CreatePendingSubMenu");
  return menu.Release();
}

bool StartsWithPlaceholder(HMENU menu) {
  return GetMenuItemCount(menu) > 0 && GetMenuItemID(menu, 0) == kPlaceholderCommand;
}

ULONG_PTR MenuTag(HMENU menu) {
  MENUINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIM_MENUDATA;
  // A failed query reads as untagged.
  return GetMenuInfo(menu, &info) ? info.dwMenuData : 0;
}

void ShareCheckAndBitmapColumn(HMENU menu) {
  MENUINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIM_STYLE;
  if (!GetMenuInfo(menu, &info) || (info.dwStyle & MNS_CHECKORBMP)) return;
  info.dwStyle |= MNS_CHECKORBMP;
  SetMenuInfo(menu, &info);
}
