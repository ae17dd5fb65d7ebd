/*
 * Nodes own their children through unique_ptr and point back to their parent and tree. Inserting
 * or removing a subtree walks it with an explicit stack, either setting each node's tree or
 * reporting each node to NodeRemoving, and marks the tree's cached flat node list stale. The tree
 * rebuilds that list only when Nodes() is next called. The binary and XML forms both write the
 * root's children depth-first. When reading them back, a class id or registered element name
 * picks, through NodeFactory, which node class is created. Assign copies a tree by writing and
 * rereading the binary form.
 */
#include "common/CustomTree.h"

#include "common/Exceptions.h"
#include "common/FileStream.h"
#include "common/MemoryStream.h"
#include "common/ReplacingFileStream.h"
#include "common/StrStream.h"
#include "common/XMLTree.h"

// ---- nodes ----

TCustomNode::~TCustomNode() {
  // Tear down without recursing once per level, so that deep trees cannot exhaust the stack.
  std::vector<std::unique_ptr<TCustomNode>> pending = std::move(children_);
  // Each popped node's children move onto the stack before the node is destroyed at the end of the
  // iteration, so every destructor finds an empty child list.
  while (!pending.empty()) {
    std::unique_ptr<TCustomNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children_) pending.push_back(std::move(child));
    node->children_.clear();
  }
}

int TCustomNode::Level() const {
  int level = -1;
  // Counts ancestors starting at -1, so a child of the root, whose only ancestor is the root, gets
  // 0.
  for (const TCustomNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

// Sets the tree of the whole subtree, since an inserted child may carry a different tree or none.
void TCustomNode::Attach(TCustomNode* parent, TCustomTree* tree) {
  parent_ = parent;
  std::vector<TCustomNode*> pending{this};
  while (!pending.empty()) {
    TCustomNode* node = pending.back();
    pending.pop_back();
    node->tree_ = tree;
    for (auto& child : node->children_) pending.push_back(child.get());
  }
  if (tree) tree->Changed();
}

TCustomNode* TCustomNode::Insert(size_t index, std::unique_ptr<TCustomNode> child) {
  if (!hasChildList_) throw ECustomTree(L"TCustomNode.Insert: このノードは子を持てません");
  // An index past the end is clamped, which turns the insert into an append.
  if (index > children_.size()) index = children_.size();
  TCustomNode* raw = child.get();
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  // Attach runs after the insertion, so the subtree takes this node's tree and the tree's node
  // list is marked stale.
  raw->Attach(this, tree_);
  return raw;
}

// A node outside any tree reports nothing. Otherwise NodeRemoving sees this node and every
// descendant while all of them still exist.
void TCustomNode::NotifyRemoving() {
  if (!tree_) return;
  std::vector<TCustomNode*> pending{this};
  while (!pending.empty()) {
    TCustomNode* node = pending.back();
    pending.pop_back();
    tree_->NodeRemoving(node);
    for (auto& child : node->children_) pending.push_back(child.get());
  }
  tree_->Changed();
}

void TCustomNode::DestroyChild(TCustomNode* child) {
  // A pointer that is not a direct child leaves everything unchanged.
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() != child) continue;
    child->NotifyRemoving();
    children_.erase(it);
    return;
  }
}

void TCustomNode::Clear() {
  for (auto& child : children_) child->NotifyRemoving();
  children_.clear();
  if (tree_) tree_->Changed();
}

// ---- tree ----

TCustomTree::TCustomTree(std::unique_ptr<TCustomNode> root) : root_(std::move(root)) {
  root_->Attach(nullptr, this);
}

TCustomTree::~TCustomTree() = default;

const std::vector<TCustomNode*>& TCustomTree::Nodes() const {
  // Children are pushed in reverse so they pop in order, which gives preorder: with root children
  // A (holding B) and C, the list is A, B, C.
  if (nodesValid_) return nodes_;
  nodes_.clear();
  std::vector<TCustomNode*> pending;
  for (size_t i = root_->Count(); i-- > 0;) pending.push_back(root_->Child(i));
  while (!pending.empty()) {
    TCustomNode* node = pending.back();
    pending.pop_back();
    nodes_.push_back(node);
    for (size_t i = node->Count(); i-- > 0;) pending.push_back(node->Child(i));
  }
  nodesValid_ = true;
  return nodes_;
}

void TCustomTree::RegisterNodeClass(const std::wstring& elementName, int classId) {
  // Both directions are kept, element name to class id for reading XML and class id to element
  // name for writing. A later registration of the same name or id overwrites the earlier one.
  classIdByElement_[elementName] = classId;
  elementByClassId_[classId] = elementName;
}

std::unique_ptr<TCustomNode> TCustomTree::NodeFactory(int classId) {
  // The base factory knows no classes and always throws, so reading either form needs a tree that
  // overrides it.
  throw ECustomTree(TreeErrorText(ClassName(), L"NodeFactory", L"未知のクラスID " + std::to_wstring(classId)));
}

// ---- binary form ----

void WriteInt32(TStream& stream, int32_t value) {
  // Little-endian order: 0x01020304 is written as the bytes 04 03 02 01.
  unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  stream.WriteBuffer(bytes, 4);
}

int32_t ReadInt32(TStream& stream) {
  unsigned char b[4];
  stream.ReadBuffer(b, 4);
  // The top byte is widened to unsigned before the shift by 24, so a byte of 0x80 or more does not
  // shift into the sign bit of an int.
  return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

void WriteWideString(TStream& stream, const std::wstring& text) {
  WriteInt32(stream, static_cast<int32_t>(text.size()));
  std::string bytes;
  bytes.reserve(text.size() * 2);
  // Each unit is stored as its low 16 bits, low byte first.
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  stream.WriteBuffer(bytes.data(), bytes.size());
}

std::wstring ReadWideString(TStream& stream) {
  int32_t count = ReadInt32(stream);
  // A negative count, or one needing more bytes than remain, raises before any allocation, so a
  // damaged count cannot ask for a huge buffer.
  if (count < 0 || count > (stream.Size() - stream.Position()) / 2)
    throw EStreamError(L"ストリームの読み込みエラー");
  std::string bytes(static_cast<size_t>(count) * 2, '\0');
  stream.ReadBuffer(&bytes[0], bytes.size());
  std::wstring text(static_cast<size_t>(count), L'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return text;
}

// Each node is written as its class id, its child count, its own data, and then each child in
// turn.
void TCustomTree::SaveNodeBinary(TStream& stream, const TCustomNode& node) const {
  WriteInt32(stream, node.ClassId());
  WriteInt32(stream, static_cast<int32_t>(node.Count()));
  node.SaveToStream(stream);
  for (size_t i = 0; i < node.Count(); ++i) SaveNodeBinary(stream, *node.Child(i));
}

void TCustomTree::SaveToStream(TStream& stream) const {
  WriteWideString(stream, ClassName());
  WriteInt32(stream, 0);  // every node class is at version 1: no version entries
  WriteInt32(stream, scratchClassId_);
  WriteInt32(stream, charset_);
  WriteInt32(stream, static_cast<int32_t>(root_->Count()));
  for (size_t i = 0; i < root_->Count(); ++i) SaveNodeBinary(stream, *root_->Child(i));
}

void TCustomTree::LoadNodeBinary(TStream& stream, TCustomNode& parent) {
  int32_t classId = ReadInt32(stream);
  int32_t childCount = ReadInt32(stream);
  // The node is appended before its data is read, so LoadFromStream already sees its parent and
  // tree. The child count comes before the data, matching the write order.
  TCustomNode* node = parent.Append(NodeFactory(classId));
  node->LoadFromStream(stream);
  for (int32_t i = 0; i < childCount; ++i) LoadNodeBinary(stream, *node);
}

void TCustomTree::LoadFromStream(TStream& stream) {
  // The class name is checked before anything changes, so a stream from another tree class leaves
  // this tree as it was.
  if (ReadWideString(stream) != ClassName())
    throw ECustomTree(TreeErrorText(ClassName(), L"LoadFromStream", L"未知のフォーマット"));
  int32_t versions = ReadInt32(stream);
  // Each version entry is a number followed by a string, both read and discarded.
  for (int32_t i = 0; i < versions; ++i) {
    ReadInt32(stream);
    ReadWideString(stream);
  }
  scratchClassId_ = ReadInt32(stream);
  charset_ = ReadInt32(stream);
  // The old nodes are cleared only after the whole header has been read.
  Clear();
  int32_t count = ReadInt32(stream);
  for (int32_t i = 0; i < count; ++i) LoadNodeBinary(stream, *root_);
}

void TCustomTree::Assign(const TCustomTree& source) {
  TMemoryStream buffer;
  source.SaveToStream(buffer);
  // The buffer is rewound so LoadFromStream reads from the start. Because the source's class name
  // is written, assigning from a tree of another class raises.
  buffer.SetPosition(0);
  LoadFromStream(buffer);
}

// ---- XML form ----

void TCustomTree::WriteXMLNode(TStrStream& out, const TCustomNode& node, int depth) const {
  auto element = elementByClassId_.find(node.ClassId());
  if (element == elementByClassId_.end())
    throw ECustomTree(TreeErrorText(ClassName(), L"SaveToXMLStream",
                                    L"未知のクラスID " + std::to_wstring(node.ClassId())));
  // With depth 1 for the root's children, tags are indented 2 spaces per level. The indent passed
  // to MakeData is 2, 6 and 10 spaces at depths 1, 2 and 3.
  std::wstring tagIndent(2 * depth, L' ');
  out.WriteLine(tagIndent + L"<" + element->second + L">");
  node.MakeData(out, std::wstring(2 * (2 * (depth - 1) + 1), L' '));
  for (size_t i = 0; i < node.Count(); ++i) WriteXMLNode(out, *node.Child(i), depth + 1);
  out.WriteLine(tagIndent + L"</" + element->second + L">");
}

void TCustomTree::SaveToXMLStream(TStream& stream) {
  TStrStream out(stream, charset_);
  out.WriteXMLDeclaration(L"1.0");
  const std::wstring root = GetRootTagName();
  // An empty tree still gets its root start and end tags on two lines, followed by a blank line.
  if (root_->Count() == 0) {
    out.WriteLine(L"<" + root + L">\r\n</" + root + L">");
    out.WriteLine(L"");
  } else {
    out.WriteLine(L"<" + root + L">");
    for (size_t i = 0; i < root_->Count(); ++i) WriteXMLNode(out, *root_->Child(i), 1);
    out.WriteLine(L"</" + root + L">");
  }
  out.Flush();
}

void TCustomTree::SaveToXMLFile(const std::wstring& path) {
  // Commit is reached only after SaveToXMLStream returns, so an exception while writing skips it.
  TReplacingFileStream file(path);
  SaveToXMLStream(file);
  file.Commit();
}

void TCustomTree::ReadXMLChildren(const TXMLNode& element, TCustomNode& parent) {
  for (size_t i = 0; i < element.Count(); ++i) {
    const TXMLNode& child = *element.Child(i);
    auto registered = classIdByElement_.find(child.Name());
    // Elements with no registered name are skipped together with their children. A known element's
    // node is appended before ReadXML runs, and then its own child elements are read the same way.
    if (registered == classIdByElement_.end()) continue;  // unknown elements: skipped whole
    TCustomNode* node = parent.Append(NodeFactory(registered->second));
    node->ReadXML(child);
    ReadXMLChildren(child, *node);
  }
}

void TCustomTree::LoadFromXMLStream(TStream& stream) {
  TXMLTree xml;
  xml.LoadFromStream(stream);
  // The XML is parsed before Clear, so if parsing throws, the tree keeps its nodes. A document
  // without the root element leaves the tree empty.
  Clear();
  const TXMLNode* document = xml.Root().FindChild(GetRootTagName());
  if (document) ReadXMLChildren(*document, *root_);
}

void TCustomTree::LoadFromXMLFile(const std::wstring& path) {
  TFileStream file(path, TFileMode::OpenRead);
  LoadFromXMLStream(file);
}
