// The default-folder presets as Win32 menus: the main window's default-folder pop-up and the drop
// window's "デフォルトフォルダ" sub-menu. The main window keeps one of these beside its
// TFolderTree, for as long as the tree lives, and fills its menus lazily:
//   - on opening its menu it clears it, adds its own entries and calls BuildMenu;
//   - on WM_INITMENUPOPUP it calls MenuOpening, which fills a group's sub-menu the first time;
//   - on WM_COMMAND it calls FolderCommand, which calls the tree's OnFolderClick for a folder.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <set>

#include "app/menus/FolderMenu.h"
#include "app/menus/MenuIcons.h"
#include "settings/presets/FolderTree.h"

class TFolderTreeMenus {
public:
  explicit TFolderTreeMenus(TFolderTree& tree) : tree_(tree), removalsSeen_(tree.RemovalCount()) {}
  TFolderTreeMenus(const TFolderTreeMenus&) = delete;
  TFolderTreeMenus& operator=(const TFolderTreeMenus&) = delete;

  // Appends one entry per child of the group the menu is tagged with, or of the root for an
  // untagged menu (the owner's own, which keeps the entries it already has). Folders get their
  // system icon and a command id; groups with children get a sub-menu filled on first opening.
  // A handle that is no menu raises "ターゲットは TMenuItem の派生でなければなりません"
  // under the tree's "TFolderTree.BuildMenu".
  void BuildMenu(HMENU menu);
  // For WM_INITMENUPOPUP: fills a sub-menu not yet filled; false for any other menu.
  bool MenuOpening(HMENU menu);
  // For WM_COMMAND: calls OnFolderClick for a folder entry's command id; false for other ids.
  bool FolderCommand(UINT commandId);

private:
  void ForgetNodesIfRemoved();
  void AppendEntry(HMENU menu, TFolderGroupNode& node);
  UINT NextCommandId();
  TFolderGroupNode* TaggedGroup(HMENU menu) const;

  TFolderTree& tree_;
  TMenuIconCache icons_;
  UINT nextCommand_ = kFolderCommandFirst;
  // What built menus point to; forgotten as soon as any node of the tree goes, so that a stale
  // menu can never reach a freed node.
  std::map<UINT, TFolderItemNode*> commands_;
  std::set<const TCustomNode*> subMenuGroups_;
  uint64_t removalsSeen_ = 0;
};
