// Menu pictures for folder entries: the system's small icon of a path as a 32-bit bitmap with
// premultiplied alpha, the form a menu item's hbmpItem draws with transparency. TFolderTree keeps
// one cache and its menus borrow the bitmaps, so the cache must outlive the menus it served.
#pragma once
#include <map>
#include <string>

#include "common/Handles.h"

// A copy of the icon as a top-down 32-bit DIB section (an HBITMAP); empty when the icon cannot be
// read.
UniqueGdiObject IconToBitmap(HICON icon);

class TMenuIconCache {
public:
  // The small icon the system shows for `path`; a path that does not exist gets the system's
  // plain folder icon. Null only when the system has no icon at all.
  HBITMAP SmallIconBitmap(const std::wstring& path);

private:
  // Keyed by the system image list's index: many folders share a few icons.
  std::map<int, UniqueGdiObject> bitmaps_;
};
