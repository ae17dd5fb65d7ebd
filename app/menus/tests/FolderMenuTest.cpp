/*
 * Checks TFolderTreeMenus against real Win32 menus. The fixture builds a small tree and a pop-up
 * with one entry of its own, then fills the pop-up once; EntriesOf reads each item back through
 * GetMenuItemInfoW. The tests cover lazy filling of sub-menus, node tags in the item data, the
 * alpha of folder icons, dispatch of command ids to OnFolderClick, menus outliving a change of the
 * tree, refusal of non-menus, and the two alpha sources of IconToBitmap.
 */
#include "app/menus/FolderTreeMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menus/MenuIcons.h"
#include "common/Exceptions.h"
#include "common/Handles.h"
#include "tests/support/TempFolder.h"

namespace {

struct Entry {
  std::wstring caption;
  UINT id = 0;
  ULONG_PTR data = 0;
  HBITMAP bitmap = nullptr;
  HMENU subMenu = nullptr;
};

std::vector<Entry> EntriesOf(HMENU menu) {
  std::vector<Entry> entries;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t caption[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING | MIIM_ID | MIIM_DATA | MIIM_BITMAP | MIIM_SUBMENU;
    info.dwTypeData = caption;
    // One less than the buffer, leaving room for the terminating zero.
    info.cch = 255;
    EXPECT_TRUE(GetMenuItemInfoW(menu, i, TRUE, &info));
    entries.push_back({caption, info.wID, info.dwItemData, info.hbmpItem, info.hSubMenu});
  }
  return entries;
}

std::vector<std::wstring> CaptionsOf(HMENU menu) {
  std::vector<std::wstring> captions;
  for (const Entry& entry : EntriesOf(menu)) captions.push_back(entry.caption);
  return captions;
}

using Captions = std::vector<std::wstring>;

// The owner's pop-up: its own first entry, then the presets.
class FolderMenu : public ::testing::Test {
protected:
  FolderMenu() {
    TFolderGroupNode* outer = tree_.Root()->AddGroup(L"外");
    // Three nested groups lead to one folder, so each level's sub-menu can be opened in turn.
    outer->AddGroup(L"中")->AddGroup(L"奥")->AddFolder(L"深い", L"C:\\deep\\");
    // A path on a drive that need not exist, to reach the fallback folder icon.
    outer->AddFolder(L"存在しない", L"Z:\\no\\such\\folder\\");
    tree_.Root()->AddFolder(L"一時", temp_.Path());
    tree_.Root()->AddGroup(L"空");
    // A folder with a child: the child must never show.
    tree_.Root()->AddFolder(L"子持ち", temp_.Path())->AddFolder(L"見えない", L"C:\\");
    tree_.OnFolderClick = [this](TFolderItemNode& folder) { clicked_.push_back(folder.Path()); };
    AppendMenuW(menu_.Get(), MF_STRING, 1, L"カレントフォルダへ");
    // Filled after the own entry, so the presets start at position 1.
    menus_.BuildMenu(menu_.Get());
  }

  // Opens the sub-menu of the entry at `index` the way WM_INITMENUPOPUP does.
  HMENU Open(HMENU parent, int index) {
    HMENU sub = GetSubMenu(parent, index);
    EXPECT_NE(nullptr, sub);
    EXPECT_TRUE(menus_.MenuOpening(sub));
    return sub;
  }

  TTempFolder temp_;
  TFolderTree tree_;
  TFolderTreeMenus menus_{tree_};
  // Declared after menus_, so the menu and the bitmaps it borrows are destroyed before the icon
  // cache.
  UniqueMenu menu_{CreatePopupMenu()};
  std::vector<std::wstring> clicked_;
};

}  // namespace

TEST_F(FolderMenu, SubMenusAreFilledOnlyWhenOpened) {
  HMENU menu = menu_.Get();
  EXPECT_EQ((Captions{L"カレントフォルダへ", L"外", L"一時", L"空", L"子持ち"}), CaptionsOf(menu));
  std::vector<Entry> top = EntriesOf(menu);
  EXPECT_EQ(nullptr, top[3].subMenu) << "a group without children";
  EXPECT_EQ(nullptr, top[4].subMenu) << "a folder's children never show";
  // The pop-up has no menu data, so MenuTag gives 0.
  EXPECT_FALSE(menus_.MenuOpening(menu)) << "the owner's own menu is not a pending sub-menu";
  EXPECT_EQ(5, GetMenuItemCount(menu));

  HMENU outer = GetSubMenu(menu, 1);
  ASSERT_NE(nullptr, outer);
  EXPECT_EQ(1, GetMenuItemCount(outer)) << "only the placeholder until opened";
  EXPECT_TRUE(menus_.MenuOpening(outer));
  EXPECT_EQ((Captions{L"中", L"存在しない"}), CaptionsOf(outer));
  // The placeholder is gone, so the sub-menu no longer counts as pending.
  EXPECT_FALSE(menus_.MenuOpening(outer)) << "a second opening adds nothing";
  EXPECT_EQ(2, GetMenuItemCount(outer));

  HMENU middle = GetSubMenu(outer, 0);
  ASSERT_NE(nullptr, middle);
  EXPECT_EQ(1, GetMenuItemCount(middle));
  HMENU inner = Open(outer, 0);
  EXPECT_EQ((Captions{L"奥"}), CaptionsOf(inner));
  // 奥's own sub-menu still holds only its placeholder.
  EXPECT_EQ(1, GetMenuItemCount(GetSubMenu(inner, 0)));
  EXPECT_EQ((Captions{L"深い"}), CaptionsOf(Open(inner, 0)));

  // Pictured and plain entries share one column, so captions line up.
  for (HMENU built : {menu, outer, inner}) {
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    ASSERT_TRUE(GetMenuInfo(built, &info));
    EXPECT_TRUE(info.dwStyle & MNS_CHECKORBMP);
  }
}

TEST_F(FolderMenu, EntriesAreTaggedWithTheirNodes) {
  std::vector<Entry> top = EntriesOf(menu_.Get());
  EXPECT_EQ(0u, top[0].data);
  // Entry i stands for root node i − 1, because the own entry takes position 0.
  for (size_t i = 1; i < top.size(); ++i)
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(tree_.Root()->Node(i - 1)), top[i].data) << i;
}

TEST_F(FolderMenu, FolderEntriesShowAVisibleIconEvenForAMissingFolder) {
  // 一時 names an existing folder; 存在しない, second in 外's sub-menu, names a missing one.
  std::vector<Entry> folders{EntriesOf(menu_.Get())[2], EntriesOf(Open(menu_.Get(), 1))[1]};
  for (const Entry& folder : folders) {
    ASSERT_NE(nullptr, folder.bitmap) << folder.caption;
    DIBSECTION dib{};
    ASSERT_EQ(static_cast<int>(sizeof(dib)), GetObjectW(folder.bitmap, sizeof(dib), &dib)) << folder.caption;
    EXPECT_EQ(32, dib.dsBm.bmBitsPixel);
    ASSERT_NE(nullptr, dib.dsBm.bmBits);
    const auto* pixels = static_cast<const uint32_t*>(dib.dsBm.bmBits);
    int opaque = 0, clear = 0;
    // Counts fully opaque and fully clear pixels by their alpha byte.
    for (int i = 0; i < dib.dsBm.bmWidth * dib.dsBm.bmHeight; ++i) {
      opaque += (pixels[i] >> 24) == 0xFF;
      clear += (pixels[i] >> 24) == 0;
    }
    EXPECT_GT(opaque, 0) << folder.caption << ": the icon would not show";
    EXPECT_GT(clear, 0) << folder.caption << ": the icon has no transparent part";
  }
  EXPECT_EQ(nullptr, EntriesOf(menu_.Get())[3].bitmap) << "groups have no icon";
}

TEST_F(FolderMenu, ClickingAFolderEntryCallsOnFolderClickWithItsPath) {
  std::vector<Entry> top = EntriesOf(menu_.Get());
  // Opens 外's sub-menu, then 中's, which holds 奥.
  HMENU inner = Open(Open(menu_.Get(), 1), 0);
  Entry deep = EntriesOf(Open(inner, 0))[0];

  EXPECT_TRUE(menus_.FolderCommand(top[2].id));
  EXPECT_TRUE(menus_.FolderCommand(deep.id));
  EXPECT_TRUE(menus_.FolderCommand(top[4].id));
  EXPECT_EQ((std::vector<std::wstring>{temp_.Path(), L"C:\\deep\\", temp_.Path()}), clicked_);

  // The owner's own command and the childless group's entry are not folder commands.
  for (UINT other : {top[0].id, top[3].id}) EXPECT_FALSE(menus_.FolderCommand(other)) << other;
  EXPECT_EQ(3u, clicked_.size());
}

TEST_F(FolderMenu, MenusBuiltBeforeTheTreeChangedReachNoOldNode) {
  std::vector<Entry> top = EntriesOf(menu_.Get());
  HMENU outer = GetSubMenu(menu_.Get(), 1);
  TFolderTree replacement;
  replacement.Root()->AddGroup(L"新しい");
  // Assign drops the old nodes, so the menus forget their commands and groups at their next call.
  tree_.Assign(replacement);

  EXPECT_FALSE(menus_.FolderCommand(top[2].id));
  EXPECT_TRUE(clicked_.empty());
  // The sub-menu still has its tag and placeholder, but TaggedGroup no longer knows the group, so
  // only the placeholder is removed.
  EXPECT_TRUE(menus_.MenuOpening(outer));
  EXPECT_EQ(0, GetMenuItemCount(outer)) << "the placeholder goes, nothing of the old group comes";

  UniqueMenu fresh(CreatePopupMenu());
  menus_.BuildMenu(fresh.Get());
  EXPECT_EQ((Captions{L"新しい"}), CaptionsOf(fresh.Get()));
}

TEST(FolderMenuTarget, AnythingButAMenuIsRefused) {
  TFolderTree tree;
  tree.Root()->AddFolder(L"f", L"C:\\");
  TFolderTreeMenus menus(tree);
  // The temporary UniqueMenu is destroyed at the end of the statement, leaving a stale handle.
  HMENU destroyed = UniqueMenu(CreatePopupMenu()).Get();
  // A window handle is no menu handle.
  for (HMENU target : {HMENU(nullptr), destroyed, reinterpret_cast<HMENU>(GetDesktopWindow())}) {
    try {
      menus.BuildMenu(target);
      ADD_FAILURE() << "accepted " << target;
    } catch (const Exception& e) {
      EXPECT_EQ(L"TFolderTree.BuildMenu\r\nターゲットは TMenuItem の派生でなければなりません", DescribeExceptionChain(e));
    }
  }
}

// A 16x16 icon: opaque red left half, transparent right half, given either by the AND mask or
// by the colour bitmap's own alpha (half alpha, to see the premultiplication).
TEST(MenuIcons, BitmapsTakeAlphaFromTheMaskOrTheIcon) {
  for (bool ownAlpha : {false, true}) {
    std::vector<uint32_t> color(16 * 16);
    // Two bytes per row; the second byte covers pixels 8 to 15.
    std::vector<uint8_t> mask(16 * 2);  // 1 bit per pixel, rows padded to 16 bits
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) color[y * 16 + x] = (ownAlpha ? (x < 8 ? 0x80u : 0u) << 24 : 0) | 0xFF0000;
      // Set AND bits mark those pixels transparent.
      mask[y * 2 + 1] = 0xFF;  // right half transparent
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    // The icon keeps copies of the bitmaps it is made from.
    UniqueGdiObject colorBitmap(CreateBitmap(16, 16, 1, 32, color.data()));
    UniqueGdiObject maskBitmap(CreateBitmap(16, 16, 1, 1, mask.data()));
    info.hbmColor = static_cast<HBITMAP>(colorBitmap.Get());
    info.hbmMask = static_cast<HBITMAP>(maskBitmap.Get());
    UniqueIcon icon(CreateIconIndirect(&info));
    ASSERT_TRUE(icon);
    UniqueGdiObject bitmap = IconToBitmap(icon.Get());
    ASSERT_TRUE(bitmap);
    DIBSECTION dib{};
    ASSERT_EQ(static_cast<int>(sizeof(dib)), GetObjectW(bitmap.Get(), sizeof(dib), &dib));
    const auto* pixels = static_cast<const uint32_t*>(dib.dsBm.bmBits);
    // Premultiplying red 0xFF by alpha 0x80 gives 255 × 128 / 255 = 0x80, hence 0x80800000; with
    // alpha from the mask, alpha is 255 and red stays 0xFF.
    const uint32_t left = ownAlpha ? 0x80800000 : 0xFFFF0000;
    // Pixel (2, 5) lies in the left half, pixel (12, 5) in the right half.
    EXPECT_EQ(left, pixels[5 * 16 + 2]) << "own alpha " << ownAlpha;
    EXPECT_EQ(0u, pixels[5 * 16 + 12] >> 24) << "own alpha " << ownAlpha;
  }
}
