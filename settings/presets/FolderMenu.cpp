#include "settings/presets/FolderMenu.h"

#include "common/Win32Error.h"

void AppendMenuEntry(HMENU menu, const TMenuEntry& entry) {
  MENUITEMINFOW item{};
  item.cbSize = sizeof(item);
  item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_DATA;
  item.fType = MFT_STRING;
  std::wstring caption = entry.caption;
  item.dwTypeData = &caption[0];
  item.wID = entry.commandId;
  item.dwItemData = entry.tag;
  if (entry.bitmap) {
    item.fMask |= MIIM_BITMAP;
    item.hbmpItem = entry.bitmap;
  }
  if (entry.subMenu) {
    item.fMask |= MIIM_SUBMENU;
    item.hSubMenu = entry.subMenu;
  }
  if (!InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &item)) {
    if (entry.subMenu) DestroyMenu(entry.subMenu);
    RaiseLastWin32Error(L"InsertMenuItemW");
  }
}

HMENU CreatePendingSubMenu(ULONG_PTR tag) {
  HMENU menu = CreatePopupMenu();
  if (!menu) RaiseLastWin32Error(L"CreatePopupMenu");
  MENUINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIM_MENUDATA;
  info.dwMenuData = tag;
  // The placeholder marks the sub-menu as not filled yet; filling it removes the placeholder
  // before the menu is drawn, so it never shows.
  if (!SetMenuInfo(menu, &info) || !AppendMenuW(menu, MF_STRING | MF_GRAYED, kPlaceholderCommand, L"")) {
    DWORD error = GetLastError();
    DestroyMenu(menu);
    SetLastError(error);
    RaiseLastWin32Error(L"CreatePendingSubMenu");
  }
  return menu;
}

bool StartsWithPlaceholder(HMENU menu) {
  return GetMenuItemCount(menu) > 0 && GetMenuItemID(menu, 0) == kPlaceholderCommand;
}

ULONG_PTR MenuTag(HMENU menu) {
  MENUINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIM_MENUDATA;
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
