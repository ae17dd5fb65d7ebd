/*
 * Builds and persists the group nodes of the folder presets. AddGroup and AddFolder append typed
 * children and return them for further setup. The stream and XML methods carry only the group's
 * name, which is the caption element in XML. Each method passes any exception to RaiseWrapped with
 * its own name.
 */
#include "settings/presets/FolderGroupNode.h"

#include <memory>

#include "common/Exceptions.h"
#include "common/StrStream.h"
#include "common/XMLTree.h"
#include "settings/presets/FolderItemNode.h"

TFolderGroupNode* TFolderGroupNode::AddGroup(const std::wstring& name) {
  // The cast holds only if Append returns the node it was given, which was made as a
  // TFolderGroupNode.
  auto* group = static_cast<TFolderGroupNode*>(Append(std::make_unique<TFolderGroupNode>()));
  group->SetName(name);
  return group;
}

TFolderItemNode* TFolderGroupNode::AddFolder(const std::wstring& name, const std::wstring& path) {
  auto* folder = static_cast<TFolderItemNode*>(Append(std::make_unique<TFolderItemNode>()));
  folder->SetName(name);
  folder->SetPath(path);
  return folder;
}

void TFolderGroupNode::SaveToStream(TStream& stream) const {
  try {
    WriteWideString(stream, name_);
  } catch (...) {
    RaiseWrapped(L"TFolderGroupNode.SaveToStream");
  }
}

void TFolderGroupNode::LoadFromStream(TStream& stream) {
  try {
    name_ = ReadWideString(stream);
  } catch (...) {
    RaiseWrapped(L"TFolderGroupNode.LoadFromStream");
  }
}

void TFolderGroupNode::ReadXML(const TXMLNode& element) {
  try {
    // A missing caption element leaves the name as it was, "Group" for a new node, rather than
    // emptying it.
    if (const TXMLNode* caption = element.FindChild(L"caption")) name_ = caption->Text();
  } catch (...) {
    RaiseWrapped(L"TFolderGroupNode.ReadXML");
  }
}

// The format itself does not escape, but then a name with "<" or "&" would not read back; the
// reader decodes references, so escaping those two keeps every name intact.
void TFolderGroupNode::MakeData(TStrStream& out, const std::wstring& indent) const {
  try {
    out.WriteLine(XMLElementLine(indent, L"caption", name_));
  } catch (...) {
    RaiseWrapped(L"TFolderGroupNode.MakeData");
  }
}
