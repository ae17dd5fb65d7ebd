#include "app/menus/FolderTreeMenus.h"

#include "app/Texts.h"
#include "common/Exceptions.h"

void TFolderTreeMenus::ForgetNodesIfRemoved() {
  if (tree_.RemovalCount() == removalsSeen_) return;
  removalsSeen_ = tree_.RemovalCount();
  commands_.clear();
  subMenuGroups_.clear();
}

// The message keeps the tree's name: the menus have always reported their failures as the
// tree's operation.
void TFolderTreeMenus::BuildMenu(HMENU menu) {
  try {
    ForgetNodesIfRemoved();
    if (!IsMenu(menu)) throw Exception(app_texts::kMenuTargetNotAMenu);
    ShareCheckAndBitmapColumn(menu);
    const bool tagged = MenuTag(menu) != 0;
    // A sub-menu being opened still holds its placeholder: it goes once the entries are in.
    const bool placeholder = tagged && StartsWithPlaceholder(menu);
    if (TFolderGroupNode* group = tagged ? TaggedGroup(menu) : tree_.Root()) {
      for (size_t i = 0; i < group->Count(); ++i) AppendEntry(menu, *group->Node(i));
    }
    if (placeholder) DeleteMenu(menu, 0, MF_BYPOSITION);
  } catch (...) {
    RaiseWrapped(L"TFolderTree.BuildMenu");
  }
}

bool TFolderTreeMenus::MenuOpening(HMENU menu) {
  ForgetNodesIfRemoved();
  if (!IsMenu(menu) || MenuTag(menu) == 0 || !StartsWithPlaceholder(menu)) return false;
  BuildMenu(menu);
  return true;
}

bool TFolderTreeMenus::FolderCommand(UINT commandId) {
  ForgetNodesIfRemoved();
  auto command = commands_.find(commandId);
  if (command == commands_.end()) return false;
  if (tree_.OnFolderClick) tree_.OnFolderClick(*command->second);
  return true;
}

void TFolderTreeMenus::AppendEntry(HMENU menu, TFolderGroupNode& node) {
  TMenuEntry entry;
  entry.caption = node.Name();
  entry.tag = reinterpret_cast<ULONG_PTR>(&node);
  if (node.IsItem()) {
    auto& folder = static_cast<TFolderItemNode&>(node);
    entry.commandId = NextCommandId();
    entry.bitmap = icons_.SmallIconBitmap(folder.Path());
    commands_[entry.commandId] = &folder;
  } else if (node.Count() > 0) {
    entry.subMenu = CreatePendingSubMenu(entry.tag);
    subMenuGroups_.insert(&node);
  }
  AppendMenuEntry(menu, entry);
}

// Ids are handed out round the range: an id comes back only after thousands of later entries,
// long after the menu that had it was closed and rebuilt.
UINT TFolderTreeMenus::NextCommandId() {
  UINT id = nextCommand_;
  nextCommand_ = id == kFolderCommandLast ? kFolderCommandFirst : id + 1;
  return id;
}

// The group a sub-menu stands for, or null when that group is gone since the menu was built.
TFolderGroupNode* TFolderTreeMenus::TaggedGroup(HMENU menu) const {
  auto* node = reinterpret_cast<const TCustomNode*>(MenuTag(menu));
  if (!subMenuGroups_.count(node)) return nullptr;
  return static_cast<TFolderGroupNode*>(const_cast<TCustomNode*>(node));
}
