// Menu pictures for folder entries: the system's small icon of a path as a 32-bit bitmap with
// premultiplied alpha, the form a menu item's hbmpItem draws with transparency. TFolderTree keeps
// one cache and its menus borrow the bitmaps, so the cache must outlive the menus it served.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <type_traits>

struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

// A copy of the icon as a top-down 32-bit DIB section; null when the icon cannot be read.
UniqueBitmap IconToBitmap(HICON icon);

class TMenuIconCache {
public:
  // The small icon the system shows for `path`; a path that does not exist gets the system's
  // plain folder icon. Null only when the system has no icon at all.
  HBITMAP SmallIconBitmap(const std::wstring& path);

private:
  // Keyed by the system image list's index: many folders share a few icons.
  std::map<int, UniqueBitmap> bitmaps_;
};
