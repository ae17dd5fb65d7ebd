// One default-folder preset: a name and the folder it stands for. Choosing it in a menu makes
// Path the default folder of new downloads (TFolderTree::OnFolderClick). It may hold children in
// memory like a group; menus never show them.
#pragma once
#include <string>

#include "settings/presets/FolderGroupNode.h"

class TFolderItemNode : public TFolderGroupNode {
public:
  TFolderItemNode() { SetName(L"Folder"); }

  const std::wstring& Path() const { return path_; }
  void SetPath(const std::wstring& path) { path_ = path; }
  bool IsItem() const override { return true; }

  int ClassId() const override { return 1; }
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void ReadXML(const TXMLNode& element) override;
  void MakeData(TStrStream& out, const std::wstring& indent) const override;

private:
  std::wstring path_;
};
