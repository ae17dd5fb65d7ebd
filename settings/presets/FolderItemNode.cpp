/*
 * Extends the group node's persistence with the folder path. Each method runs the group's version
 * first, so the name comes before the path in streams and the caption line comes before the path
 * line in XML. LoadFromStream reads in the order SaveToStream writes: name, then path.
 */
#include "settings/presets/FolderItemNode.h"

#include "common/Exceptions.h"
#include "common/StrStream.h"
#include "common/XMLTree.h"

void TFolderItemNode::SaveToStream(TStream& stream) const {
  try {
    TFolderGroupNode::SaveToStream(stream);
    WriteWideString(stream, path_);
  } catch (...) {
    RaiseWrapped(L"TFolderItemNode.SaveToStream");
  }
}

void TFolderItemNode::LoadFromStream(TStream& stream) {
  try {
    TFolderGroupNode::LoadFromStream(stream);
    path_ = ReadWideString(stream);
  } catch (...) {
    RaiseWrapped(L"TFolderItemNode.LoadFromStream");
  }
}

void TFolderItemNode::ReadXML(const TXMLNode& element) {
  try {
    TFolderGroupNode::ReadXML(element);
    // A missing path element keeps the current path, empty for a new node.
    if (const TXMLNode* path = element.FindChild(L"path")) path_ = path->Text();
  } catch (...) {
    RaiseWrapped(L"TFolderItemNode.ReadXML");
  }
}

void TFolderItemNode::MakeData(TStrStream& out, const std::wstring& indent) const {
  try {
    TFolderGroupNode::MakeData(out, indent);
    out.WriteLine(XMLElementLine(indent, L"path", path_));
  } catch (...) {
    RaiseWrapped(L"TFolderItemNode.MakeData");
  }
}
