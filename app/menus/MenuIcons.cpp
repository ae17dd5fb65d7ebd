#include "app/menus/MenuIcons.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <vector>

namespace {

BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

bool ReadPixels(HDC dc, HBITMAP bitmap, int width, int height, std::vector<uint32_t>& pixels) {
  pixels.assign(static_cast<size_t>(width) * height, 0);
  BITMAPINFO bmi = TopDown32(width, height);
  return GetDIBits(dc, bitmap, 0, height, pixels.data(), &bmi, DIB_RGB_COLORS) == height;
}

uint32_t Premultiplied(uint32_t rgb, uint32_t alpha) {
  auto channel = [&](int shift) { return (((rgb >> shift) & 0xFF) * alpha / 255) << shift; };
  return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

}  // namespace

// Icons come in two kinds: with an alpha channel of their own, and with only an AND mask (whose
// colour pixels carry alpha 0 and would vanish in a menu). The mask supplies the alpha then.
UniqueGdiObject IconToBitmap(HICON icon) {
  ICONINFO parts{};
  if (!icon || !GetIconInfo(icon, &parts)) return {};
  // GetIconInfo hands the caller copies of both bitmaps.
  UniqueGdiObject maskBitmap(parts.hbmMask), colorBitmap(parts.hbmColor);
  if (!maskBitmap) return {};
  BITMAP mask{};
  if (!GetObjectW(parts.hbmMask, sizeof(mask), &mask)) return {};
  const bool monochrome = !colorBitmap;
  const int width = mask.bmWidth;
  const int height = monochrome ? mask.bmHeight / 2 : mask.bmHeight;
  if (width <= 0 || height <= 0) return {};

  UniqueMemoryDC memory(CreateCompatibleDC(nullptr));
  std::vector<uint32_t> maskPixels, colorPixels;
  // A monochrome icon's mask is twice as high: the AND mask above, the colours below.
  if (!ReadPixels(memory.Get(), parts.hbmMask, width, monochrome ? 2 * height : height, maskPixels)) return {};
  if (monochrome) {
    colorPixels.assign(maskPixels.begin() + static_cast<std::ptrdiff_t>(width) * height, maskPixels.end());
  } else if (!ReadPixels(memory.Get(), parts.hbmColor, width, height, colorPixels)) {
    return {};
  }
  bool ownAlpha = false;
  for (uint32_t pixel : colorPixels) ownAlpha |= (pixel >> 24) != 0;

  BITMAPINFO bmi = TopDown32(width, height);
  void* bits = nullptr;
  UniqueGdiObject bitmap(CreateDIBSection(memory.Get(), &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return {};
  auto* out = static_cast<uint32_t*>(bits);
  for (size_t i = 0; i < colorPixels.size(); ++i) {
    uint32_t alpha = ownAlpha ? colorPixels[i] >> 24 : ((maskPixels[i] & 0xFFFFFF) ? 0 : 255);
    out[i] = Premultiplied(colorPixels[i] & 0xFFFFFF, alpha);
  }
  GdiFlush();
  return bitmap;
}

namespace {

// The system image list index of the path's small icon; -1 when the system has none.
int SystemIconIndex(const std::wstring& path, HIMAGELIST& list) {
  SHFILEINFOW info{};
  const UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
  list = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), flags));
  if (list) return info.iIcon;
  // A preset may name a folder that is gone or on a drive not attached: show a plain folder.
  list = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(path.empty() ? L"folder" : path.c_str(), FILE_ATTRIBUTE_DIRECTORY,
                                                     &info, sizeof(info), flags | SHGFI_USEFILEATTRIBUTES));
  return list ? info.iIcon : -1;
}

}  // namespace

HBITMAP TMenuIconCache::SmallIconBitmap(const std::wstring& path) {
  HIMAGELIST list = nullptr;
  const int index = SystemIconIndex(path, list);
  if (index < 0) return nullptr;
  auto cached = bitmaps_.find(index);
  if (cached != bitmaps_.end()) return static_cast<HBITMAP>(cached->second.Get());
  UniqueIcon icon(ImageList_GetIcon(list, index, ILD_NORMAL));
  UniqueGdiObject bitmap = IconToBitmap(icon.Get());
  auto result = static_cast<HBITMAP>(bitmap.Get());
  if (bitmap) bitmaps_.emplace(index, std::move(bitmap));
  return result;
}
