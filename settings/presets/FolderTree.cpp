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

void TFolderTree::NodeRemoving(TCustomNode* node) { ++removals_; }
