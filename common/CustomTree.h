// The generic tree under the settings tree and the folder presets: nodes own their children,
// the tree owns the root and keeps a flat list of every node in depth-first order. A tree can be
// written to and read from a binary stream (used to copy trees) and an XML file, given a node
// factory and the element names of its node classes.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Stream.h"

class TCustomTree;
class TStrStream;
class TXMLNode;

class TCustomNode {
public:
  virtual ~TCustomNode();
  TCustomNode(const TCustomNode&) = delete;
  TCustomNode& operator=(const TCustomNode&) = delete;

  TCustomNode* Parent() const { return parent_; }
  TCustomTree* Tree() const { return tree_; }
  // Children of the root have level 0; the root itself -1.
  int Level() const;
  bool HasChildList() const { return hasChildList_; }
  size_t Count() const { return children_.size(); }
  TCustomNode* Child(size_t index) const { return children_[index].get(); }

  // Takes ownership; the child's subtree joins this node's tree.
  TCustomNode* Insert(size_t index, std::unique_ptr<TCustomNode> child);
  TCustomNode* Append(std::unique_ptr<TCustomNode> child) { return Insert(children_.size(), std::move(child)); }
  // Destroys the child's whole subtree and removes it from this node's list.
  void DestroyChild(TCustomNode* child);
  void Clear();

  // Stream forms of the node's own data. The class id picks the node class when reading.
  virtual int ClassId() const { return 0; }
  virtual void SaveToStream(TStream& stream) const {}
  virtual void LoadFromStream(TStream& stream) {}
  // XML form: read the data from the node's element; write it as lines after the start tag.
  virtual void ReadXML(const TXMLNode& element) {}
  virtual void MakeData(TStrStream& out, const std::wstring& indent) const {}

protected:
  explicit TCustomNode(bool hasChildList) : hasChildList_(hasChildList) {}

private:
  friend class TCustomTree;
  void Attach(TCustomNode* parent, TCustomTree* tree);
  void NotifyRemoving();

  TCustomNode* parent_ = nullptr;
  TCustomTree* tree_ = nullptr;
  bool hasChildList_;
  std::vector<std::unique_ptr<TCustomNode>> children_;
};

class TCustomTree {
public:
  virtual ~TCustomTree();
  TCustomTree(const TCustomTree&) = delete;
  TCustomTree& operator=(const TCustomTree&) = delete;

  virtual std::wstring ClassName() const = 0;
  TCustomNode* RootNode() const { return root_.get(); }
  void Clear() { root_->Clear(); }

  // Every node but the root, depth-first, parents before children.
  const std::vector<TCustomNode*>& Nodes() const;

  int Charset() const { return charset_; }
  void SetCharset(int charset) { charset_ = charset; }

  // Binary form: class name, class versions, scratch class id and charset, then the nodes.
  // Reading a stream written by another tree class raises ECustomTree "未知のフォーマット".
  virtual void SaveToStream(TStream& stream) const;
  virtual void LoadFromStream(TStream& stream);
  virtual void Assign(const TCustomTree& source);

  // XML form with the registered element names under the root element GetRootTagName().
  void SaveToXMLStream(TStream& stream);
  void SaveToXMLFile(const std::wstring& path);
  void LoadFromXMLStream(TStream& stream);
  void LoadFromXMLFile(const std::wstring& path);

  virtual std::wstring GetRootTagName() const { return L"document"; }
  virtual std::unique_ptr<TCustomNode> NodeFactory(int classId);

protected:
  explicit TCustomTree(std::unique_ptr<TCustomNode> root);
  void RegisterNodeClass(const std::wstring& elementName, int classId);
  // Called for each node of a subtree about to be destroyed.
  virtual void NodeRemoving(TCustomNode* node) {}

private:
  friend class TCustomNode;
  void Changed() { nodesValid_ = false; }
  void SaveNodeBinary(TStream& stream, const TCustomNode& node) const;
  void LoadNodeBinary(TStream& stream, TCustomNode& parent);
  void WriteXMLNode(TStrStream& out, const TCustomNode& node, int depth) const;
  void ReadXMLChildren(const TXMLNode& element, TCustomNode& parent);

  std::unique_ptr<TCustomNode> root_;
  int charset_ = 4;
  int scratchClassId_ = 0;
  std::map<std::wstring, int> classIdByElement_;
  std::map<int, std::wstring> elementByClassId_;
  mutable std::vector<TCustomNode*> nodes_;
  mutable bool nodesValid_ = false;
};

// Binary stream helpers of the tree form: 32-bit little-endian integers, strings as a 32-bit
// count of UTF-16 units followed by the units.
void WriteInt32(TStream& stream, int32_t value);
int32_t ReadInt32(TStream& stream);
void WriteWideString(TStream& stream, const std::wstring& text);
std::wstring ReadWideString(TStream& stream);
