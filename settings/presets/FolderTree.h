// The default-folder presets: a tree of named groups and folders, kept in "DefaultFolders.xml"
// in the program folder and shown as menus (the main window's default-folder pop-up and the
// drop window's "デフォルトフォルダ" sub-menu). The main window owns one tree, loads it at
// start-up, saves it at shutdown and sets OnFolderClick; the preset editor works on a copy made
// with Assign. The program's TFolderTreeMenus turns the tree into Win32 menus.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/CustomTree.h"
#include "settings/presets/FolderGroupNode.h"
#include "settings/presets/FolderItemNode.h"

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

  // Grows each time nodes go (removed, cleared, replaced by Assign or a load): whoever keeps
  // pointers to nodes drops them when it differs from the count seen when they were taken.
  uint64_t RemovalCount() const { return removals_; }

protected:
  void NodeRemoving(TCustomNode* node) override;

private:
  uint64_t removals_ = 0;
};
