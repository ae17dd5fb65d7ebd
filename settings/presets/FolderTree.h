// The default-folder presets: a tree of named groups and folders, kept in "DefaultFolders.xml"
// in the program folder and shown as menus (the main window's default-folder pop-up and the
// drop window's "デフォルトフォルダ" sub-menu). The main window owns one tree, loads it at
// start-up, saves it at shutdown and sets OnFolderClick; the preset editor works on a copy made
// with Assign. Menus are real Win32 menus that the tree fills lazily:
//   - on opening its menu the owner clears it, adds its own entries and calls BuildMenu;
//   - on WM_INITMENUPOPUP it calls MenuOpening, which fills a group's sub-menu the first time;
//   - on WM_COMMAND it calls FolderCommand, which calls OnFolderClick for a folder entry.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "common/CustomTree.h"
#include "settings/presets/FolderGroupNode.h"
#include "settings/presets/FolderItemNode.h"
#include "settings/presets/FolderMenu.h"
#include "settings/presets/MenuIcons.h"

class TFolderTree : public TCustomTree {
public:
  using TFolderClickEvent = std::function<void(TFolderItemNode& folder)>;

  TFolderTree();

  std::wstring ClassName() const override { return L"TFolderTree"; }
  TFolderGroupNode* Root() const { return static_cast<TFolderGroupNode*>(RootNode()); }

  std::wstring GetRootTagName() const override;
  std::unique_ptr<TCustomNode> NodeFactory(int classId) override;
  // Copies the nodes through the binary form, and the click handler when the source is a
  // TFolderTree too.
  void Assign(const TCustomTree& source) override;

  // Called with the chosen folder's node; the main window makes its Path the default folder.
  TFolderClickEvent OnFolderClick;

  // Appends one entry per child of the group the menu is tagged with, or of the root for an
  // untagged menu (the owner's own, which keeps the entries it already has). Folders get their
  // system icon and a command id; groups with children get a sub-menu filled on first opening.
  // A handle that is no menu raises "ターゲットは TMenuItem の派生でなければなりません".
  void BuildMenu(HMENU menu);
  // For WM_INITMENUPOPUP: fills a sub-menu not yet filled; false for any other menu.
  bool MenuOpening(HMENU menu);
  // For WM_COMMAND: calls OnFolderClick for a folder entry's command id; false for other ids.
  bool FolderCommand(UINT commandId);

protected:
  void NodeRemoving(TCustomNode* node) override;

private:
  void AppendEntry(HMENU menu, TFolderGroupNode& node);
  UINT NextCommandId();
  TFolderGroupNode* TaggedGroup(HMENU menu) const;

  TMenuIconCache icons_;
  UINT nextCommand_ = kFolderCommandFirst;
  // What built menus point to; forgotten as soon as any node goes, so that a stale menu can
  // never reach a freed node.
  std::map<UINT, TFolderItemNode*> commands_;
  std::set<const TCustomNode*> subMenuGroups_;
};
