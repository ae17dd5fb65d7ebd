// A named group of the default-folder presets: it holds groups and folders in order and shows as
// a sub-menu. TFolderTree creates and owns these nodes; the preset editor and the menus read them.
#pragma once
#include <string>

#include "common/CustomTree.h"

class TFolderItemNode;

class TFolderGroupNode : public TCustomNode {
public:
  TFolderGroupNode() : TCustomNode(true) {}

  const std::wstring& Name() const { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  virtual bool IsItem() const { return false; }

  TFolderGroupNode* Node(size_t index) const { return static_cast<TFolderGroupNode*>(Child(index)); }
  // Appended after the existing children.
  TFolderGroupNode* AddGroup(const std::wstring& name);
  TFolderItemNode* AddFolder(const std::wstring& name, const std::wstring& path);

  int ClassId() const override { return 0; }
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void ReadXML(const TXMLNode& element) override;
  void MakeData(TStrStream& out, const std::wstring& indent) const override;

private:
  std::wstring name_ = L"Group";
};
