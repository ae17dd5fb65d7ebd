#include "settings/presets/FolderTree.h"

#include "common/Exceptions.h"

TFolderTree::TFolderTree() : TCustomTree(std::make_unique<TFolderGroupNode>()) {
  RegisterNodeClass(L"group", 0);
  RegisterNodeClass(L"item", 1);
}

std::wstring TFolderTree::GetRootTagName() const {
  try {
    return L"document";
  } catch (...) {
    RaiseWrapped(L"TFolderTree.GetRootTagName");
  }
}

std::unique_ptr<TCustomNode> TFolderTree::NodeFactory(int classId) {
  try {
    if (classId == 0) return std::make_unique<TFolderGroupNode>();
    if (classId == 1) return std::make_unique<TFolderItemNode>();
    return TCustomTree::NodeFactory(classId);  // raises the unknown class id
  } catch (...) {
    RaiseWrapped(L"TFolderTree.NodeFactory");
  }
}

void TFolderTree::Assign(const TCustomTree& source) {
  try {
    TCustomTree::Assign(source);
    if (auto* folders = dynamic_cast<const TFolderTree*>(&source)) OnFolderClick = folders->OnFolderClick;
  } catch (...) {
    RaiseWrapped(L"TFolderTree.Assign");
  }
}

// ---- menus ----

void TFolderTree::BuildMenu(HMENU menu) {
  try {
    if (!IsMenu(menu)) throw Exception(L"ターゲットは TMenuItem の派生でなければなりません");
    ShareCheckAndBitmapColumn(menu);
    const bool tagged = MenuTag(menu) != 0;
    // A sub-menu being opened still holds its placeholder: it goes once the entries are in.
    const bool placeholder = tagged && StartsWithPlaceholder(menu);
    if (TFolderGroupNode* group = tagged ? TaggedGroup(menu) : Root()) {
      for (size_t i = 0; i < group->Count(); ++i) AppendEntry(menu, *group->Node(i));
    }
    if (placeholder) DeleteMenu(menu, 0, MF_BYPOSITION);
  } catch (...) {
    RaiseWrapped(L"TFolderTree.BuildMenu");
  }
}

bool TFolderTree::MenuOpening(HMENU menu) {
  if (!IsMenu(menu) || MenuTag(menu) == 0 || !StartsWithPlaceholder(menu)) return false;
  BuildMenu(menu);
  return true;
}

bool TFolderTree::FolderCommand(UINT commandId) {
  auto command = commands_.find(commandId);
  if (command == commands_.end()) return false;
  if (OnFolderClick) OnFolderClick(*command->second);
  return true;
}

void TFolderTree::AppendEntry(HMENU menu, TFolderGroupNode& node) {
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
UINT TFolderTree::NextCommandId() {
  UINT id = nextCommand_;
  nextCommand_ = id == kFolderCommandLast ? kFolderCommandFirst : id + 1;
  return id;
}

// The group a sub-menu stands for, or null when that group is gone since the menu was built.
TFolderGroupNode* TFolderTree::TaggedGroup(HMENU menu) const {
  auto* node = reinterpret_cast<const TCustomNode*>(MenuTag(menu));
  if (!subMenuGroups_.count(node)) return nullptr;
  return static_cast<TFolderGroupNode*>(const_cast<TCustomNode*>(node));
}

void TFolderTree::NodeRemoving(TCustomNode* node) {
  commands_.clear();
  subMenuGroups_.clear();
}
